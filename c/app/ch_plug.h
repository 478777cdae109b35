/*
** ch_plug.h: the application's hooks into the lower areas (ch_plug.cpp
** plugs them in before main runs), and start-up's check that none the
** program needs was left out.
*/
#ifndef CH_PLUG_H
#define CH_PLUG_H

/* The first needed hook that no one plugged in, named "Setter.member" (or
** the setter alone for a single hook); null when every one is plugged. */
const char *PlugFirstUnpluggedHook(void);
/* Ends the process through the fatal error, naming the hook, when a needed
** hook is unplugged; start-up calls it before anything else runs. */
void PlugCheckHooks(void);

#endif /* CH_PLUG_H */
