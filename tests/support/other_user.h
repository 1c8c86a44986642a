#pragma once

#include <sys/types.h>
#include <QString>
#include <QStringList>
#include <vector>

namespace vpub::test {

// A second local user, for tests of what another user of the machine can do and of a
// publisher that runs as an ordinary user. Run as root (as CI runs the tests) it is "nobody";
// run as an ordinary user there is none, and the tests that need one skip with the reason.
class OtherUser {
public:
    OtherUser();
    bool available() const { return available_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    static constexpr const char* kSkipReason =
        "needs a second local user: run the tests as root (they use \"nobody\")";

    // Gives `path` and everything below it to the user.
    void own(const QString& path) const;
    // Lets the user pass through `folder` (search permission for others), so that it reaches
    // what it owns below.
    static void letThrough(const QString& folder);
    // `program` with `arguments` as the user runs it: the command for QProcess.
    QStringList command(const QString& program, const QStringList& arguments) const;

    // While it lives, this process acts as the user (its effective user and group ids).
    class Acting {
    public:
        explicit Acting(const OtherUser& user);
        ~Acting();
        Acting(const Acting&) = delete;
        Acting& operator=(const Acting&) = delete;

    private:
        std::vector<gid_t> groups_;
    };

private:
    bool available_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace vpub::test
