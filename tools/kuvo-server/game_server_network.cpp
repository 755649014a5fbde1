// The loopback server's network side: accepting, reading, writing and letting connections go, all
// on the one loop thread and none of it waiting for a device.
#include "tools/kuvo-server/game_server.h"

#include "tools/kuvo-server/server_network.h"
#include "tools/kuvo-server/server_session.h"

#include <asio/ip/address.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <future>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kDrainMs = 2000;                  // A goodbye waits this long for the peer to close.

void ShrinkIfLarge(std::string& buffer)
{
    if (buffer.empty() && buffer.capacity() > ServerSession::kKeptBytes) std::string().swap(buffer);
}

bool IsOutOfDescriptors(const asio::error_code& error)
{
    const int code = error.value();
    return error.category() == asio::system_category() &&
           (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM);
}

}  // namespace

bool CGameServer::Listen()
{
    asio::error_code error;
    const asio::ip::address address = asio::ip::make_address(m_options.host, error);
    if (error) {
        std::fprintf(stderr, "kuvo-server: bad address %s\n", m_options.host.c_str());
        return false;
    }
    auto open = [&](asio::ip::tcp::acceptor& acceptor, std::uint16_t port) {
        const asio::ip::tcp::endpoint endpoint(address, port);
        acceptor.open(endpoint.protocol(), error);
        if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor.bind(endpoint, error);
        // A burst of devices connecting at once waits in the kernel, not in a refusal.
        if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
        if (!error) acceptor.non_blocking(true, error);
        return !error;
    };
    if (!open(m_network->listener, m_options.port) || !open(m_network->tunnelListener, m_options.tunnelPort)) {
        std::fprintf(stderr, "kuvo-server: listen: %s\n", error.message().c_str());
        return false;
    }
    m_port = m_network->listener.local_endpoint().port();
    m_tunnelPort = m_network->tunnelListener.local_endpoint().port();
    return true;
}

void CGameServer::AcceptNext(bool tunnelPort)
{
    asio::ip::tcp::acceptor& acceptor = tunnelPort ? m_network->tunnelListener : m_network->listener;
    auto session = std::make_shared<ServerSession>(m_network->io);
    acceptor.async_accept(session->socket, [this, tunnelPort, session](const asio::error_code& error) {
        OnAccepted(tunnelPort, error, session);
    });
}

void CGameServer::OnAccepted(bool tunnelPort, const asio::error_code& error, const SessionPtr& session)
{
    if (error == asio::error::operation_aborted) return;
    if (error) {
        ++m_counters.acceptFailures;
        // Out of descriptors the listener stays readable: accepting again at once would spin.
        // The waiting connections stay in the kernel's queue until a descriptor is free.
        asio::steady_timer& retry = tunnelPort ? m_network->tunnelAcceptRetry : m_network->acceptRetry;
        const int pauseMs = IsOutOfDescriptors(error) ? m_options.limits.acceptRetryMs : 1;
        retry.expires_after(milliseconds(pauseMs));
        retry.async_wait([this, tunnelPort](const asio::error_code& waitError) {
            if (!waitError) AcceptNext(tunnelPort);
        });
        return;
    }
    AcceptNext(tunnelPort);
    if (!MakeRoom()) {
        ++m_counters.refusedConnections;
        asio::error_code ignored;
        session->socket.close(ignored);
        return;
    }
    asio::error_code ignored;
    session->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    session->socket.non_blocking(true, ignored);
    const auto peer = session->socket.remote_endpoint(ignored);
    session->address = ignored ? std::string() : peer.address().to_string();
    session->id = m_nextSession++;
    session->onTunnelPort = tunnelPort;
    m_sessions[session->id] = session;
    m_admission->Arrive(session->id, session->address);
    {
        std::lock_guard lock(m_mutex);
        m_sessionIds.push_back(session->id);
    }
    // A login usually comes with the connection: read at once, it is handled before the next
    // connections at the door could make this one the longest waiting.
    OnReadable(*session);
}

bool CGameServer::MakeRoom()
{
    // The door takes connections beyond the cap while their logins are awaited; once those places
    // are taken too, a closing connection or the one waiting longest without a login goes. Nobody
    // logged in, and nobody whose password is being checked, goes for a connection.
    const CConnectionAdmission::Verdict verdict = m_admission->AdmitConnection();
    if (verdict.answer != CConnectionAdmission::EAnswer::Admit) return false;
    for (const int id : verdict.leave)
        if (ServerSession* other = Find(id)) {
            ++m_counters.displacedAtCap;
            Drop(*other);
        }
    return true;
}

void CGameServer::ReadNext(ServerSession& session)
{
    // Waiting for readability instead of reading into a buffer of each connection's own keeps an
    // idle connection down to its socket and its state.
    session.socket.async_wait(asio::ip::tcp::socket::wait_read,
                              [this, self = session.shared_from_this()](const asio::error_code& error) {
                                  if (error || m_sessions.count(self->id) == 0) return;
                                  OnReadable(*self);
                              });
}

void CGameServer::OnReadable(ServerSession& session)
{
    asio::error_code error;
    const std::size_t count = session.socket.read_some(asio::buffer(m_network->readBlock), error);
    if (error == asio::error::would_block) {
        ReadNext(session);
        return;
    }
    if (error || count == 0) {
        Close(session);
        return;
    }
    if (session.draining) {
        ReadNext(session);  // Whatever comes after a goodbye is read and forgotten.
        return;
    }
    session.lastRead = Clock::now();
    const bool completedOne = TakeBytes(session, m_network->readBlock.data(), count);
    HandleFrames(session);
    ShrinkIfLarge(session.head);
    if (m_sessions.count(session.id) == 0) return;
    NoteUnfinished(session, completedOne);
    if (!session.checking) ReadNext(session);
}

void CGameServer::NoteUnfinished(ServerSession& session, bool completedOne)
{
    const bool holds = !session.ignoring && !session.closing && (!session.head.empty() || !session.cache.Text().empty());
    if (!holds) {
        session.unfinished = false;
        return;
    }
    // What is left after a completed head or frame began in this read.
    if (!session.unfinished || completedOne) {
        session.unfinished = true;
        session.unfinishedSince = session.lastRead;
    }
}

void CGameServer::QueueRaw(ServerSession& session, const std::string& text)
{
    if (session.draining || session.overCap) return;
    // A device that lets its answers pile up is let go rather than waited for.
    if (session.outbox.size() + session.writing.size() + text.size() > m_options.limits.outboxBytes) {
        DropLater(session, &ServerCounters::droppedSlowReaders);
        return;
    }
    if (session.outbox.empty() && !session.writeInFlight) session.lastWriteProgress = Clock::now();
    session.outbox += text;
    if (!session.writeInFlight) WriteNext(session);
}

void CGameServer::WriteNext(ServerSession& session)
{
    if (session.writing.empty()) {
        if (session.outbox.empty()) {
            ShrinkIfLarge(session.writing);
            ShrinkIfLarge(session.outbox);
            if (session.closing) Shutdown(session);
            return;
        }
        // Swapping hands the queued bytes over without a copy and keeps both buffers for reuse.
        session.writing.swap(session.outbox);
        session.writing.insert(0, m_loopScript.junkBeforeWrites);
    }
    const std::size_t piece = m_loopScript.splitWriteBytes == 0 ? session.writing.size()
                                                                 : std::min(m_loopScript.splitWriteBytes, session.writing.size());
    session.writeInFlight = true;
    session.socket.async_write_some(
        asio::buffer(session.writing.data(), piece),
        [this, self = session.shared_from_this()](const asio::error_code& error, std::size_t written) {
            self->writeInFlight = false;
            if (m_sessions.count(self->id) == 0) return;
            if (error) {
                Close(*self);
                return;
            }
            self->writing.erase(0, written);
            self->lastWriteProgress = Clock::now();
            if (m_loopScript.splitWriteBytes == 0) {
                WriteNext(*self);
                return;
            }
            // Separate pieces reach the peer as separate reads.
            auto pause = std::make_shared<asio::steady_timer>(m_network->io, milliseconds(2));
            self->writeInFlight = true;
            pause->async_wait([this, self, pause](const asio::error_code&) {
                self->writeInFlight = false;
                if (m_sessions.count(self->id) != 0) WriteNext(*self);
            });
        });
}

void CGameServer::CloseAfterFlush(ServerSession& session)
{
    if (session.closing) return;
    session.closing = true;
    session.closingSince = Clock::now();
    session.frames.clear();
    Forget(session);
    if (session.outbox.empty() && session.writing.empty() && !session.writeInFlight) Shutdown(session);
}

void CGameServer::Shutdown(ServerSession& session)
{
    if (session.draining) return;
    // Closing with unread input would reset the connection and lose the last answer on its way:
    // the sending side is shut and the peer's own close awaited, for a little while.
    session.draining = true;
    session.closingSince = Clock::now();
    asio::error_code ignored;
    session.socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    if (session.checking) Close(session);
}

void CGameServer::Drop(ServerSession& session)
{
    if (!session.closing) {
        session.closing = true;
        Forget(session);
    }
    Close(session);
}

void CGameServer::DropLater(ServerSession& session, std::uint64_t ServerCounters::*counter)
{
    // Whoever queued this may be walking a table's members or the list of sessions, or be working
    // on a table that this device's going would close: it goes once that work is done.
    if (session.overCap) return;
    session.overCap = true;
    asio::post(m_network->io, [this, counter, self = session.shared_from_this()] {
        if (Find(self->id) != self.get()) return;  // Its peer closed, or a sweep let it go, first.
        ++(m_counters.*counter);
        Drop(*self);
    });
}

void CGameServer::Close(ServerSession& session)
{
    if (!session.closing) {
        session.closing = true;
        Forget(session);
    }
    asio::error_code ignored;
    session.socket.close(ignored);
    m_sessions.erase(session.id);
    m_admission->Forget(session.id);
}

void CGameServer::ScheduleSweep()
{
    const ServerLimits& limits = m_options.limits;
    const int periodMs =
        std::clamp(std::min({limits.idleTimeoutMs, limits.writeTimeoutMs, limits.requestDeadlineMs, kDrainMs}) / 4, 5, 1000);
    m_network->sweep.expires_after(milliseconds(periodMs));
    m_network->sweep.async_wait([this](const asio::error_code& error) {
        if (error) return;
        Sweep();
        ScheduleSweep();
    });
}

void CGameServer::Sweep()
{
    PayOwedAsks();
    const ServerLimits& limits = m_options.limits;
    const auto now = Clock::now();
    std::vector<SessionPtr> idle;
    std::vector<SessionPtr> slow;
    std::vector<SessionPtr> drained;
    std::vector<SessionPtr> unfinished;
    for (const auto& [id, session] : m_sessions) {
        // Nothing is read while a password check runs: the request's clock waits too.
        if (session->checking) session->unfinishedSince = now;
        const bool unsent = session->writeInFlight || !session->outbox.empty();
        const bool waiting = !session->checking && !session->closing;
        if (session->draining && now - session->closingSince > milliseconds(kDrainMs))
            drained.push_back(session);
        else if (unsent && now - session->lastWriteProgress > milliseconds(limits.writeTimeoutMs))
            slow.push_back(session);
        else if (waiting && now - session->lastRead > milliseconds(limits.idleTimeoutMs))
            idle.push_back(session);
        else if (waiting && session->unfinished && now - session->unfinishedSince > milliseconds(limits.requestDeadlineMs))
            unfinished.push_back(session);
    }
    m_counters.droppedSlowReaders += slow.size();
    m_counters.droppedIdle += idle.size();
    m_counters.droppedUnfinished += unfinished.size();
    for (auto* list : {&idle, &slow, &drained, &unfinished})
        for (const SessionPtr& session : *list)
            Drop(*session);
}

void CGameServer::OnLoop(const std::function<void()>& work) const
{
    if (!m_thread.joinable() || std::this_thread::get_id() == m_loopThread) {
        work();
        return;
    }
    std::promise<void> done;
    asio::post(m_network->io, [&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void CGameServer::Post(std::function<void()> work)
{
    if (m_thread.joinable()) asio::post(m_network->io, std::move(work));
}
