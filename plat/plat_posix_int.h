/*
** plat_posix_int.h: what plat_posix.cpp offers the two back ends (not the
** rest of the program): the self-pipe that signal handlers write to, and the
** running copy's hand-over socket. The back ends watch these descriptors in
** their event loops.
*/
#ifndef PLAT_POSIX_INT_H
#define PLAT_POSIX_INT_H

/* Installs handlers for SIGTERM, SIGHUP and SIGINT that write the signal's
** number into a self-pipe. Safe to call more than once. */
void plat_posix_install_signals(void);
/* The self-pipe's read end (non-blocking), or -1 before installation. */
int plat_posix_signal_fd(void);
/* Takes one pending signal number from the pipe; 0 when none. */
int plat_posix_signal_take(void);

/* The running copy's listening socket (non-blocking), -1 when this copy does
** not hold the instance lock. */
int plat_posix_instance_fd(void);
/* Closes the listening socket and removes its name; the lock stays held. */
void plat_posix_instance_close(void);
/* Accepts one pending hand-over connection from a peer running as our user
** (others are closed at once); returns its descriptor, non-blocking, or -1
** when none is pending. plat_session.cpp reads it. */
int plat_posix_instance_accept(void);

/* Reaps the launched helpers (plat_launch) that have ended since; the
** message loop calls it, so none lingers as a zombie. */
void plat_posix_reap_launched(void);

#endif
