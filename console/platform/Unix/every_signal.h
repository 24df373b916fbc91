#pragma once

// The actions of every signal the system has, the C library's own among
// them. glibc keeps signals 32 and 33 for itself (thread cancellation, and
// set*id() in a threaded program), musl 32 to 34: their sigaction refuses
// them, and their sigprocmask and sigfillset leave them out. Yet any
// process may send them, and their default action ends the process at
// once. The program has one thread and no use for them, and the kernel
// takes an action for them as for any other signal: the key wait notes
// them as it notes the real-time signals.

#include <csignal>

// A signal that the C library keeps for itself (none outside Linux).
[[nodiscard]] bool kept_by_the_c_library(int signal_number);

// sigaction() for any signal, those the C library keeps among them: 0, or
// -1 with errno set.
int set_action(int signal_number, const struct sigaction* action, struct sigaction* previous);

// Whether the action ignores its signal: SIG_IGN is a handler, not an
// action with SA_SIGINFO, whose sa_sigaction shares its place.
[[nodiscard]] bool ignores(const struct sigaction& action);

// Sends the signal to the process itself, as raise() does for the others.
void send_to_self(int signal_number);
