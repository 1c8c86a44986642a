#include "support/fake_pg_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <stdexcept>

namespace vpub::test {

namespace {

bool readAll(int fd, char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, buffer, size, 0);
        if (n <= 0) return false;
        buffer += n;
        size -= std::size_t(n);
    }
    return true;
}

std::uint32_t bigEndian(const char* bytes) {
    return qFromBigEndian<std::uint32_t>(bytes);  // the bytes need not be aligned
}

// One message after the start-up: type, length, body.
bool readMessage(int fd, char& type, QByteArray& body) {
    char head[5];
    if (!readAll(fd, head, 5)) return false;
    type = head[0];
    const std::uint32_t length = bigEndian(head + 1);
    if (length < 4 || length > 65536) return false;
    body.resize(qsizetype(length - 4));
    return readAll(fd, body.data(), std::size_t(body.size()));
}

// The start-up packet: length, then the body (a protocol number first).
bool readStartup(int fd, QByteArray& body) {
    char head[4];
    if (!readAll(fd, head, 4)) return false;
    const std::uint32_t length = bigEndian(head);
    if (length < 8 || length > 65536) return false;
    body.resize(qsizetype(length - 4));
    return readAll(fd, body.data(), std::size_t(body.size()));
}

void sendBytes(int fd, const QByteArray& bytes) {
    (void)::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
}

QByteArray message(char type, const QByteArray& body) {
    const std::uint32_t length = htonl(std::uint32_t(body.size() + 4));
    return QByteArray(1, type) + QByteArray(reinterpret_cast<const char*>(&length), 4) + body;
}

}  // namespace

FakePgServer::FakePgServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("the fake server cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakePgServer::~FakePgServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

QString FakePgServer::connectionString(const QString& database, const QString& user) const {
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;UID=%3")
        .arg(port_)
        .arg(database, user);
}

QStringList FakePgServer::passwords() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return passwords_;
}

void FakePgServer::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        const timeval limit{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        answer(client);
        ::close(client);
    }
}

void FakePgServer::answer(int client) {
    QByteArray startup;
    if (!readStartup(client, startup)) return;
    if (bigEndian(startup.constData()) == 80877103) {  // a request for SSL: not here
        sendBytes(client, "N");
        if (!readStartup(client, startup)) return;
    }
    ++logins_;
    const std::uint32_t clearText = htonl(3);
    sendBytes(client, message('R', QByteArray(reinterpret_cast<const char*>(&clearText), 4)));
    char type = 0;
    QByteArray body;
    if (readMessage(client, type, body) && type == 'p') {
        const std::lock_guard<std::mutex> lock(mutex_);
        passwords_ << QString::fromUtf8(body.left(body.indexOf('\0')));
    }
    static const char refusal[] = "SFATAL\0C28P01\0Mpassword authentication failed\0";
    sendBytes(client, message('E', QByteArray(refusal, sizeof refusal)));
}

}  // namespace vpub::test
