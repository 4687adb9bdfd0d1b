/*
 * Runs the service from start to end: it opens the policy and main listeners, spreads accepted
 * clients over event loops, saves the checksum lists at intervals and takes everything down in a
 * fixed order. start() builds these parts, waitUntilEnded() blocks until a shutdown is requested
 * or the last client has been gone for the exit time, and shutDown() does the teardown once.
 * stateMutex_ guards endflag_, runCount_ and exitDeadline_, and stateChanged_ wakes those waiting
 * on them. clientsMutex_ guards the client map apart from that.
 */
#include "service/hbnhelper.h"

#include <algorithm>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <system_error>

#include "service/file_loader.h"
#include "service/leftovers.h"

namespace hbnhelper {
namespace {

constexpr int kMainBacklog = 255;
constexpr int kPolicyBacklog = 10;
constexpr std::size_t kPolicyReadLimit = 1024;

}  // namespace

// A quarter of the descriptors, but at least 256, is kept back from clients: 4096 gives 3072, 1024
// gives 768. A limit of 200 leaves nothing after the reserve and is raised to 16. Zero gives zero.
std::size_t clientLimitFor(std::uint64_t descriptorLimit) {
  if (descriptorLimit == 0) return 0;
  const std::uint64_t reserve = std::max<std::uint64_t>(256, descriptorLimit / 4);
  const std::uint64_t clients = descriptorLimit > reserve ? descriptorLimit - reserve : 0;
  return static_cast<std::size_t>(std::max<std::uint64_t>(clients, 16));
}

// Several initialisers read settings_, and lists_ takes log_. Members are built in the order the
// class declares them, so settings_ and log_ must be declared before their users.
HbnHelper::HbnHelper(Settings settings, ResourceHttp& http)
    : settings_(std::move(settings)),
      http_(http),
      log_(settings_.workDir / kLogFileName, settings_.console),
      lists_(settings_.workDir, log_),
      watchdog_(settings_.watchdogTick, settings_.downloadTimeout),
      policy_(policyText(settings_.policyDomain)),
      downloads_(settings_.maxDownloads, settings_.maxDownloadsPerConnection) {}

// After an earlier shutDown() this does no second teardown. It may join the service's threads, so
// the object must not be destroyed on one of them.
HbnHelper::~HbnHelper() {
  requestShutdown();
  shutDown();
}

bool HbnHelper::start() {
  log_.console(kConsoleBanner);
  // A second copy must leave the running copy's log alone: the log is
  // started anew only once this copy knows it is the only one.
  if (settings_.otherInstanceRunning && settings_.otherInstanceRunning()) {
    log_.both("启动失败，重复进程", {});
    return false;
  }
  std::string resetError;
  if (!log_.reset(resetError)) log_.log("delete debugLog" + resetError);
  log_.both("启动成功", {});
  removeLeftovers(settings_.workDir, log_);

  auto policyHandler = [this](asio::ip::tcp::socket socket) { servePolicy(std::move(socket)); };
  auto acceptError = [this](std::uint16_t port) {
    return [this, port](const asio::error_code& error) {
      log_.both("接受连接失败" + std::to_string(port) + ":" + error.message(), {});
    };
  };
  // A failure on this port is only logged and the service goes on without it; a failure of either
  // listener below ends the start.
  try {
    masterPolicyListener_ =
        std::make_unique<Listener>(settings_.masterPolicyPort, kPolicyBacklog, nullptr,
                                   policyHandler, acceptError(settings_.masterPolicyPort));
    masterPolicyListener_->start(platform::ThreadPriority::Highest);
    log_.both("启动843安全策略监听成功", {});
  } catch (const std::exception& e) {
    masterPolicyListener_.reset();
    log_.both(std::string("启动843安全策略监听失败") + e.what(), {});
  }
  try {
    policyListener_ =
        std::make_unique<Listener>(settings_.ports.policy, kPolicyBacklog, nullptr, policyHandler,
                                   acceptError(settings_.ports.policy));
    policyListener_->start(platform::ThreadPriority::Highest);
    log_.both("启动安全策略监听成功", {});
  } catch (const std::exception& e) {
    policyListener_.reset();
    log_.both(std::string("启动安全策略监听失败") + e.what(), {});
    // The listener started above already has a running thread, so a failed start tears down what
    // exists before it returns.
    requestShutdown();
    shutDown();
    return false;
  }
  try {
    mainListener_ = std::make_unique<Listener>(
        settings_.ports.main, kMainBacklog, [this]() -> asio::io_context& { return nextLoop(); },
        [this](asio::ip::tcp::socket socket) { startClient(std::move(socket)); },
        acceptError(settings_.ports.main));
    log_.both("启动监听成功", {});
  } catch (const std::exception& e) {
    mainListener_.reset();
    log_.both(std::string("启动监听失败") + e.what(), {});
    requestShutdown();
    shutDown();
    return false;
  }
  // hardware_concurrency() may return 0; at least one loop is needed because nextLoop() divides by
  // their number.
  const unsigned threads = settings_.loopThreads != 0
                               ? settings_.loopThreads
                               : std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < threads; ++i) {
    // The thread keeps a pointer to the context. Each Loop is held by its own pointer, so its
    // address stays the same when loops_ grows.
    auto loop = std::make_unique<Loop>();
    loop->thread = std::thread([context = &loop->context] {
      prepareSendingThread();
      context->run();
    });
    loops_.push_back(std::move(loop));
  }
  // Started only after loops_ is complete: from here on accepted clients call nextLoop(), which
  // reads the vector without a lock.
  mainListener_->start();
  log_.both("启动等待监听", {});
  saveThread_ = std::thread([this] { saveLoop(); });
  log_.both("启动MD5保存", {});
  return true;
}

void HbnHelper::servePolicy(asio::ip::tcp::socket socket) {
  // Read once (the content does not matter), answer, close; all on the
  // listener's own thread, so a silent client holds nothing up. A client
  // that has not been answered within the policy time is closed.
  struct Exchange {
    // The timer takes its executor from the member socket, so socket must stay declared before
    // deadline.
    explicit Exchange(asio::ip::tcp::socket s)
        : socket(std::move(s)), deadline(socket.get_executor()) {}
    void close() {
      asio::error_code ignored;
      deadline.cancel();
      socket.shutdown(asio::socket_base::shutdown_both, ignored);
      socket.close(ignored);
    }
    asio::ip::tcp::socket socket;
    asio::steady_timer deadline;
    std::array<char, kPolicyReadLimit> buffer{};
  };
  auto exchange = std::make_shared<Exchange>(std::move(socket));
  exchange->deadline.expires_after(settings_.policyTimeout);
  // Each handler holds the exchange, which lives until the last of them has run. close() cancels
  // the timer, and the cancelled wait arrives here with an error and is skipped. When the time
  // does run out, closing the socket makes the pending read or write finish as well.
  exchange->deadline.async_wait([exchange](const asio::error_code& error) {
    if (!error) exchange->close();
  });
  exchange->socket.async_read_some(
      asio::buffer(exchange->buffer), [this, exchange](const asio::error_code& error, std::size_t) {
        if (error) {
          exchange->close();
          return;
        }
        // The buffer only refers to policy_, so that text must not change or go away while an
        // answer is being written.
        asio::async_write(exchange->socket, asio::buffer(policy_),
                          [exchange](const asio::error_code&, std::size_t) { exchange->close(); });
      });
}

void HbnHelper::startClient(asio::ip::tcp::socket socket) {
  {
    // The check and the count share one lock: a client is either refused or already counted when
    // shutDownOnce() waits for runCount_. Each count is given back by one clientGone(), from the
    // catch below or through clientEnded().
    std::lock_guard lock(stateMutex_);
    if (endflag_) return;
    ++runCount_;
  }
  // Must come before clientsMutex_ is locked below, because closeLongestIdle() locks it too.
  if (settings_.maxClients != 0) closeLongestIdle();
  std::shared_ptr<FileLoader> loader;
  try {
    std::lock_guard lock(clientsMutex_);
    const std::uint64_t id = nextClientId_++;
    loader = std::make_shared<FileLoader>(*this, std::move(socket), id);
    // The map holds weak references, so an entry does not keep a connection alive; users must
    // lock() it and expect null.
    clients_[id] = loader;
  } catch (const std::exception& e) {
    // No room for this client: it is dropped, the service goes on.
    log_.both(e.what(), {});
    clientGone();
    return;
  }
  log_.both("启动一个客户端", loader->peer());
  loader->start();
}

void HbnHelper::closeLongestIdle() {
  std::shared_ptr<FileLoader> idlest;
  {
    std::lock_guard lock(clientsMutex_);
    // Those already closing still hold their descriptors for a moment.
    std::size_t open = 0;
    for (const auto& [id, client] : clients_) {
      const auto loader = client.lock();
      if (!loader || loader->aborting()) continue;
      ++open;
      if (!idlest || loader->lastActive() < idlest->lastActive()) idlest = loader;
    }
    // With a limit of 3 and three open clients, the idlest one is closed to make room; with two
    // open, none is.
    if (open < settings_.maxClients) return;
  }
  if (!idlest) return;
  log_.both("连接数已满,关闭空闲最久的客户端", idlest->peer());
  // Called with clientsMutex_ released, since the end of the connection leads to clientEnded(),
  // which needs it. The shared pointer keeps the loader alive meanwhile.
  idlest->abort();
}

HbnHelper::Loop::Loop() {
  // The loop's socket machinery (its epoll or completion port and wake-up
  // descriptors) is made now: made on the first accepted client instead,
  // it could fail when descriptors run out and the accept has to wait.
  asio::ip::tcp::socket makesTheReactor(context);
}

// Takes the loops in turn: with 4 loops, counter values 4, 5 and 6 give loops 0, 1 and 2. Relaxed
// order is enough as the counter guards no other data.
asio::io_context& HbnHelper::nextLoop() {
  return loops_[nextLoop_.fetch_add(1, std::memory_order_relaxed) % loops_.size()]->context;
}

void HbnHelper::clientGone() {
  std::lock_guard lock(stateMutex_);
  --runCount_;
  // Each time the count drops to zero the exit time starts anew. A new client does not clear the
  // deadline; waitUntilEnded() looks at runCount_ when it expires.
  if (runCount_ <= 0) exitDeadline_ = std::chrono::steady_clock::now() + settings_.exitTime;
  stateChanged_.notify_all();
}

// The entry goes before the count drops, and the two locks are never held together here.
void HbnHelper::clientEnded(std::uint64_t id) {
  {
    std::lock_guard lock(clientsMutex_);
    clients_.erase(id);
  }
  clientGone();
}

void HbnHelper::waitUntilEnded() {
  std::unique_lock lock(stateMutex_);
  while (!endflag_) {
    if (!exitDeadline_) {
      stateChanged_.wait(lock);
      continue;
    }
    const auto deadline = *exitDeadline_;
    if (stateChanged_.wait_until(lock, deadline) == std::cv_status::timeout ||
        std::chrono::steady_clock::now() >= deadline) {
      // The last client left again during the wait and set a later deadline, so that one is
      // awaited instead.
      if (exitDeadline_ != deadline) continue;  // restarted meanwhile
      // Cleared even when a client is connected: the loop then waits without a deadline until
      // clientGone() sets the next one, instead of spinning on an expired one.
      exitDeadline_.reset();
      if (runCount_ <= 0) endflag_ = true;
    }
  }
  // shutDownOnce() locks stateMutex_ itself, so it must be free here.
  lock.unlock();
  shutDown();
}

// Only raises the flag and wakes the waiters; it joins nothing and so returns quickly. The
// teardown is left to shutDown().
void HbnHelper::requestShutdown() {
  std::lock_guard lock(stateMutex_);
  endflag_ = true;
  stateChanged_.notify_all();
}

// True only when the teardown is complete, not as soon as a shutdown is requested.
bool HbnHelper::ended() const {
  std::lock_guard lock(stateMutex_);
  return shutDown_;
}

// A second caller blocks until the first has finished, so on return the teardown is done for both.
void HbnHelper::shutDown() {
  std::call_once(shutDownOnce_, [this] { shutDownOnce(); });
}

// The order matters: new clients are refused first, then connections, downloads and chores end,
// and the loops stop last because the connections need them to close.
void HbnHelper::shutDownOnce() {
  {
    std::lock_guard lock(stateMutex_);
    endflag_ = true;
    stateChanged_.notify_all();
  }
  // Errors while shutting down are of no interest any more.
  if (masterPolicyListener_) masterPolicyListener_->close();
  if (policyListener_) policyListener_->close();
  if (mainListener_) mainListener_->close();
  if (saveThread_.joinable()) saveThread_.join();
  // Every connection ends; no download is waited for.
  resourceDownloads_.cancelAll();
  std::vector<std::shared_ptr<FileLoader>> loaders;
  {
    std::lock_guard lock(clientsMutex_);
    for (auto& [id, client] : clients_) {
      if (auto loader = client.lock()) loaders.push_back(std::move(loader));
    }
  }
  for (const auto& loader : loaders) loader->abort();
  // Dropped before the wait below, so that this list does not keep closed connections alive.
  loaders.clear();
  downloads_.stop();
  chores_.join();
  {
    // The connections close on the loop's threads.
    std::unique_lock lock(stateMutex_);
    // clientGone() wakes this wait for each connection that ends; after two seconds the loops are
    // stopped even if some remain.
    stateChanged_.wait_for(lock, std::chrono::milliseconds(2000),
                           [this] { return runCount_ <= 0; });
  }
  for (auto& loop : loops_) {
    loop->work.reset();
    // stop() makes run() return even with handlers still queued, so the join does not wait for
    // them.
    loop->context.stop();
    loop->thread.join();
  }
  // The last downloads' checksums are kept, whatever ended the service.
  lists_.saveIfChanged();
  std::lock_guard lock(stateMutex_);
  shutDown_ = true;
}

void HbnHelper::saveLoop() {
  std::unique_lock lock(stateMutex_);
  // Returns false only when a whole period has passed; wake-ups by clientGone() do not cause an
  // early save. On shutdown the loop ends without saving, as shutDownOnce() does the last save.
  while (!stateChanged_.wait_for(lock, settings_.savePeriod, [this] { return endflag_; })) {
    // Saving runs without the lock, so clients can come and go meanwhile.
    lock.unlock();
    lists_.saveIfChanged();
    lock.lock();
  }
}

// A listener that was not created, or failed to start, is reported as port 0.
Ports HbnHelper::listeningPorts() const {
  return {mainListener_ ? mainListener_->port() : std::uint16_t{0},
          policyListener_ ? policyListener_->port() : std::uint16_t{0}};
}

std::uint16_t HbnHelper::listeningMasterPolicyPort() const {
  return masterPolicyListener_ ? masterPolicyListener_->port() : std::uint16_t{0};
}

int HbnHelper::runCount() const {
  std::lock_guard lock(stateMutex_);
  return runCount_;
}

// The one timeout bounds both connecting and a silence during the transfer. Only the pointer to
// the cancel flag is stored, so the flag must outlive the use of these options.
platform::HttpOptions HbnHelper::downloadOptions(const std::atomic<bool>* cancel) const {
  platform::HttpOptions options;
  options.connectTimeoutMs = static_cast<std::uint32_t>(settings_.downloadTimeout.count());
  options.inactivityTimeoutMs = static_cast<std::uint32_t>(settings_.downloadTimeout.count());
  options.cancel = cancel;
  return options;
}

void HbnHelper::setUpdateListUrl(const std::string& url) {
  std::lock_guard lock(urlMutex_);
  updatelisturl_ = url;
}

}  // namespace hbnhelper
