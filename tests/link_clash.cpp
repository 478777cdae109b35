/* Defines a name the core defines too (a stand-in of base/ch_pending.cpp). A
** build of this program must fail to link: see the test
** Build.TwoDefinitionsOfOneNameFailTheLink. */
void FFInitialize(void) {}

int main() { return 0; }
