#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <vector>

class QProcess;

// What a test needs from the system that differs between the platforms, behind one call each
// (testplatform_posix.cpp, testplatform_win32.cpp), so that the tests themselves stay the same.
namespace TestPlatform {

// Whether this process may write a file that its permissions make read-only: root may on POSIX;
// nobody may on Windows, where read-only is an attribute of the file.
bool writesReadOnlyFiles();

// Whether a second open of a serial port that is open is refused. Windows refuses it; Wine does
// not, since its COM ports are plain Linux files there; on POSIX the port itself locks the device.
bool secondPortOpenIsRefused();

// Whether a refused connection to a loopback port is reported after a non-blocking connect() has
// returned, through the socket's notification. Linux and Windows do so; Wine fails the connect
// call itself.
bool refusalIsReportedAfterConnect();

// Many sockets at once need more descriptors than a default soft limit may give. Windows has no
// such limit: nothing to do there.
void raiseDescriptorLimit();

// The process out of descriptors while it lives: every free number below a lowered limit is
// taken, so that the next socket, accept or duplicate fails as it does when a process has used up
// its limit. Windows has no such limit to run out of: isValid() is false there.
class DescriptorShortage
{
public:
    DescriptorShortage();
    ~DescriptorShortage();
    DescriptorShortage(const DescriptorShortage &) = delete;
    DescriptorShortage &operator=(const DescriptorShortage &) = delete;
    bool isValid() const { return m_valid; }

private:
    bool m_valid = false;
    quint64 m_savedLimit = 0;
    std::vector<int> m_fillers;
};

// The processor time this process has used so far, all its threads, user and system.
std::chrono::milliseconds processCpuTime();

// The threads of this process right now.
int threadCount();

// Another user without privileges ("nobody"), for what root never meets: the system lets root
// through checks that stop everyone else. Only root can act as another user; false elsewhere, and
// on Windows, which has no such user to switch to.
bool canActAsOrdinaryUser();
// Hands a file (a pseudo-terminal's device, say) to that user, so that it may open it.
bool giveToOrdinaryUser(const QString &path);
// This process becomes that user for good: a helper process's first step.
bool becomeOrdinaryUser();

// A device on which every write fails for want of space (/dev/full); empty where there is none.
QString fullDevicePath();

// A small file system of its own, so that a test can fill it up and make its folder refuse changes,
// which root would otherwise ignore. On Linux, for root only: the test process moves into a mount
// namespace of its own first, so nothing of it shows outside the process, even after a crash.
// isValid() is false where it cannot be made, and the test skips with whyNot().
class ScratchFileSystem
{
public:
    explicit ScratchFileSystem(qint64 bytes);
    ~ScratchFileSystem();
    ScratchFileSystem(const ScratchFileSystem &) = delete;
    ScratchFileSystem &operator=(const ScratchFileSystem &) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_path; }

    // Nothing can be created, renamed or removed in its folder, by root neither, until
    // setReadOnly(false); the files already there stay writable.
    bool setReadOnly(bool readOnly);

private:
    QString m_path;
    QString m_whyNot;
};

// Whether local sockets are files in a folder (POSIX) rather than names (Windows' named pipes).
bool localSocketsArePaths();
// Leaves a local socket's file behind with nobody listening, as a program that crashed does;
// false where local sockets are no files.
bool leaveStaleLocalSocket(const QString &path);

// Sends the signal named `name` ("TERM", "INT", "HUP") to a process; false where the system has no
// such signals (Windows).
bool sendSignal(qint64 pid, const QByteArray &name);

// The system's own words for a Windows Sockets number, as the error boxes quote them: the C
// library's on POSIX, the system's message table on Windows.
QString socketErrorWords(int code);

// Something that opens like a file and is no serial device: a FIFO in `folder` (POSIX), or a named
// pipe (Windows, which has no FIFOs in its file system), waiting for a writer until destroyed.
class Fifo
{
public:
    explicit Fifo(const QString &folder);
    ~Fifo();
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

private:
    QString m_path;
    qintptr m_handle = -1;
};

// Puts this process, and every program it starts, in a namespace of local sockets of its own
// (Linux's abstract socket names live in the network namespace), so that a test's command lines
// never reach a window of the user's session, nor another test's windows. Call it first in main(),
// before any thread exists. False where it cannot be done; on Windows there is nothing to do (a
// Wine prefix's pipes are its own already).
bool privateLocalSocketNames();

// Makes `process`, once started, run as another user than the test ("nobody"); false where the
// test cannot do that (not root; Windows, where Wine has one user).
bool runAsAnotherUser(QProcess &process);

// Whether the named pipe `name`'s access list admits this user alone, read back from the system;
// none where local sockets are no pipes.
std::optional<bool> pipeAdmitsThisUserAlone(const QString &name);

} // namespace TestPlatform
