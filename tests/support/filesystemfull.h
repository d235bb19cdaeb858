#pragma once
// A file system that has run full, for this test process only: while one lives, no file
// of the process may grow beyond `room` bytes (the process's file size limit), so writes and
// flushes past it fail as they fail on a full disk. Nothing is mounted; other processes are
// not touched. SIGXFSZ is ignored meanwhile, so the failing write returns an error.
#include <csignal>
#include <sys/resource.h>

namespace PressconTest {

class FileSystemFull {
public:
    explicit FileSystemFull(rlim_t room)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit now = m_before;
        now.rlim_cur = room;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &now) == 0;
    }
    ~FileSystemFull()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSystemFull(const FileSystemFull&) = delete;
    FileSystemFull& operator=(const FileSystemFull&) = delete;

    bool isActive() const { return m_ok; }

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace PressconTest
