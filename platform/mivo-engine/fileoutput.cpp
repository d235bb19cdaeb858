#include "fileoutput.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace Mivo {

namespace {

std::mutex& outputMutex()
{
    static std::mutex m;
    return m;
}

FileOutput& output()
{
    static FileOutput out;
    return out;
}

// Under the name the panel gives the temporary files of its saves ("<file>.presscon-save-"
// and six letters or digits), so that what a kill leaves is known as the panel's own.
std::string temporaryBeside(const std::string& target)
{
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = target + ".presscon-save-";
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(62)];
    return name;
}

bool ownWrite(const std::string& path, const std::string& bytes, bool ownerOnly, std::string& error)
{
    // A link is followed: the file it names is replaced.
    const QFileInfo info(QString::fromStdString(path));
    const std::string target = info.isSymLink() && info.exists() ? info.canonicalFilePath().toStdString() : path;
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = temporaryBeside(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists || ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!ownerOnly && exists)
        ::fchmod(fd, old.st_mode & 07777);
    // Whole and on disk before it takes the old file's place.
    int failure = 0;
    for (std::size_t done = 0; done < bytes.size() && !failure;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n == 0 || errno != EINTR)
            failure = n == 0 ? ENOSPC : errno;
    }
    if (!failure && ::fsync(fd) != 0 && errno != EINVAL)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure) {
        error = std::strerror(failure);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

void setFileOutput(FileOutput out)
{
    std::lock_guard<std::mutex> lk(outputMutex());
    output() = std::move(out);
}

bool writeFile(const std::string& path, const std::string& bytes, bool ownerOnly, std::string& error)
{
    FileOutput out;
    {
        std::lock_guard<std::mutex> lk(outputMutex());
        out = output();
    }
    return out ? out(path, bytes, ownerOnly, error) : ownWrite(path, bytes, ownerOnly, error);
}

} // namespace Mivo
