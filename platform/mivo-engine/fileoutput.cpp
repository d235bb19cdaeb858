#include "fileoutput.h"

#include <QFileDevice>
#include <QSaveFile>
#include <QString>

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

bool ownWrite(const std::string& path, const std::string& bytes, bool ownerOnly, std::string& error)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    const qint64 size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.flush() || file.error() != QFileDevice::NoError) {
        error = file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString().toStdString();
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
