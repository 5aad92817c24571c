/*
 * Carries a termination signal out of its handler into the event loop: the handler writes the
 * signal's number as one byte into a file-wide socket pair, a notifier wakes on the other end, and
 * each byte read there becomes one endRequested.
 */
#include "platform/endSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int handled[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1}; // [0] written by the handler, [1] read by the loop

extern "C" void onSignal(int number) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // Non-blocking: a full socket already holds a request to end.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(QObject* parent)
    : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        return; // the default actions stay: ending abruptly beats not ending
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPending);
    // The handlers go in last, once the pair they write to is open.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handled)
        ::sigaction(number, &action, nullptr);
}

EndSignals::~EndSignals() {
    if (!m_notifier)
        return;
    // Default actions come back first, so a later signal does not reach a handler whose
    // descriptors are closed.
    for (const int number : handled)
        ::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void EndSignals::readPending() {
    char byte = 0;
    while (::read(pipeEnds[1], &byte, 1) == 1)
        emit endRequested(byte);
}
