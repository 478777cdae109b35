/* Defines a name the core defines too (text/ch_filfo.cpp's FFInitialize). A
** build of this program must fail to link: see the test
** Build.TwoDefinitionsOfOneNameFailTheLink. */
void FFInitialize(void) {}

int main() { return 0; }
