#include "support/other_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <stdexcept>

namespace vpub::test {

OtherUser::OtherUser() {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return;
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
    available_ = true;
}

void OtherUser::own(const QString& path) const {
    if (!available_) return;
    auto give = [this](const QString& p) {
        if (::lchown(QFile::encodeName(p).constData(), uid_, gid_) != 0)
            throw std::runtime_error("cannot give " + p.toStdString() + " to the other user");
    };
    give(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) give(it.next());
}

void OtherUser::letThrough(const QString& folder) {
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeOther | QFile::ExeGroup);
}

QStringList OtherUser::command(const QString& program, const QStringList& arguments) const {
    return QStringList{QStringLiteral("setpriv"),
                       QStringLiteral("--reuid=%1").arg(uid_),
                       QStringLiteral("--regid=%1").arg(gid_),
                       QStringLiteral("--clear-groups"),
                       QStringLiteral("--"),
                       program} +
           arguments;
}

OtherUser::Acting::Acting(const OtherUser& user) {
    if (!user.available()) throw std::logic_error("no other user to act as");
    groups_.resize(std::size_t(::getgroups(0, nullptr)));
    ::getgroups(int(groups_.size()), groups_.data());
    // root's own groups must not lend the user their rights.
    if (::setgroups(0, nullptr) != 0 || ::setegid(user.gid()) != 0 || ::seteuid(user.uid()) != 0)
        throw std::runtime_error("cannot act as the other user");
}

OtherUser::Acting::~Acting() {
    if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0)
        std::abort();
}

}  // namespace vpub::test
