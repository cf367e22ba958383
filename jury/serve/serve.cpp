// jury serve: the contest's server. HTTP and TLS are Boost.Beast's and
// Boost.Asio's: every connection is asynchronous, so hundreds of idle or slow
// ones hold no thread, and each has a deadline for the whole of a request's
// header and another for its body (not a timeout per read, which a client
// sending a byte every few seconds would never meet). The requests
// themselves run on the pool of threads that runs the connections; a
// submission's fsyncs block only its own thread.
#include <atomic>
#include <utility>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fcntl.h>
#include <iostream>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "commands.h"
#include "contest_settings.h"
#include "judging.h"
#include "secrets.h"
#include "server_addresses.h"
#include "site.h"
#include "store.h"
#include "system_reason.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

namespace {

void say_error(const std::string& text) { std::cerr << "jury serve: " << text << '\n'; }

// The limits at the edge, in one place.
constexpr auto header_deadline = std::chrono::seconds(10);      // also how long an idle connection is kept
// Sets how long a body may take, from its Content-Length: 1 MiB at 64 KiB a second adds 16 seconds
// to the header's deadline.
constexpr std::uint64_t slowest_body_bytes_per_second = 64 * 1024;
constexpr auto answer_deadline = std::chrono::seconds(60);
constexpr std::uint32_t header_limit = 16 * 1024;
constexpr int most_connections = 4000;
// How long a stopping server waits for the requests under way before it ends regardless.
constexpr auto finishing_time = std::chrono::seconds(5);

// One for the whole process, shared by the listener and the connections. Their handlers run on
// many threads, hence the atomics. It must outlive every connection, since each keeps a reference.
struct Server {
    Site& site;
    bool tls = false;
    std::atomic<int> connections{0};
    std::atomic<int> under_way{0};  // requests whose header came and whose answer is not yet sent
    std::atomic<bool> stopping{false};
};

// One client's connection, plain or TLS, serving requests one after another: read_header(),
// on_header(), read_body(), answer(), send(), and back to read_header() when kept alive. Nothing
// owns it but the handler of the operation in progress, which holds self; when a handler ends
// without starting another operation, the object is destroyed and its socket closed.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
    Connection(Stream stream, Server& server, std::string peer)
        : stream_(std::move(stream)), server_(server), peer_(std::move(peer)) {
        // Counted in the constructor and the destructor, so the number stays right however a
        // connection ends.
        ++server_.connections;
    }
    ~Connection() { --server_.connections; }

    // Must be called on an object already held by a shared_ptr, because shared_from_this() throws
    // otherwise; so it cannot be part of the constructor.
    void start() {
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            read_header();
        } else {
            // The handshake has a deadline of its own, or a client that connects and says nothing
            // would hold its place. If it fails, self is simply let go and the connection ends.
            beast::get_lowest_layer(stream_).expires_after(header_deadline);
            stream_.async_handshake(ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code error) {
                                        if (!error) self->read_header();
                                    });
        }
    }

private:
    void read_header() {
        // A connection kept alive comes back here after each answer; once the server is stopping
        // it closes instead of waiting for another request.
        if (server_.stopping) return close();
        // A parser reads a single message, so each request needs a new one. buffer_ is kept, since
        // it may already hold the first bytes of the next request.
        parser_.emplace();
        parser_->header_limit(header_limit);
        parser_->body_limit(server_.site.body_limit());
        beast::get_lowest_layer(stream_).expires_after(header_deadline);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](beast::error_code error, size_t) {
                                    self->on_header(error);
                                });
    }

    void on_header(beast::error_code error) {
        // Errors are handled before the request is counted; counted_ is still false, so
        // done_with_request() will not subtract what was never added.
        if (error) return refuse_or_close(error);
        // Counted only from here, so idle connections waiting for a header do not delay a
        // shutdown.
        ++server_.under_way;
        counted_ = true;
        const auto length = parser_->content_length();
        // A declared length over the limit is refused before the client is told to go on, so a
        // client that waits for 100 Continue never sends the file.
        if (length && *length > server_.site.body_limit()) return answer_refusal(http::status::payload_too_large);
        const std::uint64_t bytes = length.value_or(0);
        // Replaces the header's deadline with one for the whole body: 10 MiB gets 10 + 160 = 170
        // seconds. A body without Content-Length counts as 0 bytes and gets the 10 seconds alone.
        beast::get_lowest_layer(stream_).expires_after(header_deadline +
                                                       std::chrono::seconds(bytes / slowest_body_bytes_per_second));
        // Such a client holds its body back until it is told to continue, so the body is read only
        // after that interim answer has been written.
        if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
            auto go_on = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            // async_write() keeps only a reference to the message, so the handler captures go_on
            // to keep it alive until the write is over.
            http::async_write(stream_, *go_on, [self = this->shared_from_this(), go_on](beast::error_code error, size_t) {
                if (error) return self->close();
                self->read_body();
            });
            return;
        }
        read_body();
    }

    // Goes on with the same parser and buffer: the header is already parsed, so only the body is
    // read, including any part of it that came along with the header.
    void read_body() {
        http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code error, size_t) {
            if (error) return self->refuse_or_close(error);
            self->answer();
        });
    }

    // Sorts failures into those worth an answer and those where nobody is there to read one. The
    // specific HTTP errors must be tested first, because the category test below would match them
    // too.
    void refuse_or_close(beast::error_code error) {
        if (error == http::error::body_limit) return answer_refusal(http::status::payload_too_large);
        if (error == http::error::header_limit) return answer_refusal(http::status::request_header_fields_too_large);
        // The client closed the connection, either between two requests or in the middle of one.
        if (error == http::error::end_of_stream || error == http::error::partial_message) return close();
        // Compares categories, not values: any remaining error of Beast's HTTP parser, such as a
        // bad method or version, gets a 400. Timeouts and socket errors belong to other categories
        // and fall through to close().
        if (error.category() == beast::error_code(http::error::bad_target).category()) return answer_refusal(http::status::bad_request);
        close();
    }

    // A request refused before it was read whole: answered, then the
    // connection closed, since the rest of it is not read.
    void answer_refusal(http::status status) {
        HttpReply refused;
        refused.status = static_cast<int>(status);
        refused.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        refused.body = status == http::status::payload_too_large
                           ? "Запит завеликий: файл більший, ніж приймає сервер; файл не збережено.\n"
                           : "Запит не прочитано: завеликий заголовок чи хибний запит.\n";
        send(refused, false);
    }

    // Turns Beast's request into the plain HttpAsk that Site works on, and Site's reply into a
    // response. It runs to its end on this thread, so a slow answer holds one thread of the pool.
    void answer() {
        const auto& request = parser_->get();
        HttpAsk ask;
        ask.method = std::string(request.method_string());
        ask.target = std::string(request.target());
        for (const auto& field : request) {
            std::string name(field.name_string());
            // Header names are case-insensitive in HTTP, so they are stored in lower case and must
            // be looked up that way. When a name comes twice, the later value replaces the
            // earlier. The cast is needed because tolower() is undefined for negative values.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ask.headers[name] = std::string(field.value());
        }
        // Moved, not copied, since a body may be a whole file. The rest of the request stays
        // intact, and send() below still needs its method and keep-alive.
        ask.body = std::move(parser_->get().body());
        ask.peer = peer_;
        HttpReply made;
        // An exception leaving a handler would pass through io.run() and end the whole process, so
        // one request's failure becomes a 500 here.
        try {
            made = server_.site.answer(ask);
        } catch (const std::exception&) {
            made.status = 500;
            made.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
            made.body = "Сервер не зміг відповісти (бракує пам'яті чи ресурсів).\n";
        }
        send(made, request.keep_alive() && !server_.stopping, request.method() == http::verb::head);
    }

    // A HEAD request's answer has the headers of its GET, Content-Length
    // included, and no body.
    void send(const HttpReply& made, bool keep_alive, bool head = false) {
        // Shared with the write's handler, since the response must live until the last byte is
        // sent, long after this function returns.
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(made.status), 11);
        response->set(http::field::server, "jury");
        // insert() and not set(), so that a header given several times, as Set-Cookie may be,
        // keeps all its values.
        for (const auto& [name, value] : made.headers) response->insert(name, value);
        response->body() = made.body;
        response->keep_alive(keep_alive);
        // Works out Content-Length from the body, so it must come after the body is set and before
        // a HEAD answer's body is cleared.
        response->prepare_payload();
        if (head) response->body().clear();
        beast::get_lowest_layer(stream_).expires_after(answer_deadline);
        http::async_write(stream_, *response,
                          [self = this->shared_from_this(), response, keep_alive](beast::error_code error, size_t) {
                              // The request is finished whether or not the write worked, so it is
                              // counted off before the connection closes or reads the next one.
                              self->done_with_request();
                              if (error || !keep_alive) return self->close();
                              self->read_header();
                          });
    }

    // May be called more than once for a request: send()'s handler calls it and close() calls it
    // again. counted_ makes sure that under_way goes down once.
    void done_with_request() {
        if (counted_) --server_.under_way;
        counted_ = false;
    }

    void close() {
        // Covers the requests that end without an answer, such as a body that broke off; left
        // counted, they would make a shutdown wait its full time.
        done_with_request();
        beast::error_code ignored;
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        } else {
            // TLS says goodbye before the socket is shut. The client must answer that, so it gets
            // two seconds and no more.
            beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
            });
        }
    }

    Stream stream_;
    Server& server_;
    std::string peer_;
    beast::flat_buffer buffer_;
    // Optional so that emplace() can replace it for each request; it is empty until the first
    // read_header().
    std::optional<http::request_parser<http::string_body>> parser_;
    bool counted_ = false;
};

// Takes new connections and starts a Connection for each. The pending accept holds it through
// self, so it lives at least until that accept has ended.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& io, tcp::acceptor acceptor, Server& server, ssl::context* tls)
        : io_(io), acceptor_(std::move(acceptor)), server_(server), tls_(tls) {}

    void accept() {
        // Each socket gets a strand of its own: the pool runs many handlers at once, but those of
        // one connection run one at a time, so its members need no locks.
        acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](beast::error_code error, tcp::socket socket) {
            // Closing the acceptor in stop() ends the pending accept with operation_aborted, and
            // returning here without another accept() ends the loop.
            if (error == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
            if (!error) self->start(std::move(socket));
            self->accept();
        });
    }

    void stop() {
        beast::error_code ignored;
        acceptor_.close(ignored);
    }

private:
    void start(tcp::socket socket) {
        if (server_.connections >= most_connections) return;  // closed as it goes
        beast::error_code error;
        // The client may already be gone, in which case its address cannot be read; the error code
        // turns that into a quiet return instead of an exception.
        const tcp::endpoint peer = socket.remote_endpoint(error);
        if (error) return;
        const std::string address = peer.address().to_string();
        if (tls_ != nullptr) {
            std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
                beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls_), server_, address)
                ->start();
        } else {
            std::make_shared<Connection<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), server_, address)->start();
        }
    }

    asio::io_context& io_;
    tcp::acceptor acceptor_;
    Server& server_;
    // Null when the server runs without TLS, which is how start() chooses the type of connection.
    ssl::context* tls_;
};

// The contest's tasks: those with a folder, as jury contest finds them.
std::vector<Task> contest_tasks(const fs::path& contest) {
    std::vector<Task> tasks;
    std::error_code error;
    for (Task task : {Task::sqroot, Task::details, Task::abc}) {
        // With the error code, a folder that cannot be examined counts as absent instead of
        // throwing. The tasks keep the order of the list above, whatever the order on disk.
        if (fs::is_directory(contest / std::string(task_files(task).name), error)) tasks.push_back(task);
    }
    return tasks;
}

// Another jury serve on the same folder is refused: the lock is held as
// long as this one runs, and goes with it however it ends.
bool lock_folder(const fs::path& contest) {
    const fs::path file = contest / ".jury-serve.lock";
    // O_CLOEXEC keeps the descriptor out of programs started from here: a flock() lasts while any
    // copy of the descriptor is open, so a child could hold the lock after the server has ended.
    // O_NOFOLLOW refuses a symbolic link under that name.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        say_error("не вдалося відкрити " + shown_path(file) + ": " + system_reason(errno));
        return false;
    }
    // LOCK_NB makes a second server fail at once instead of waiting silently for the first to end.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        say_error("на теці змагання " + shown_path(contest) + " уже працює jury serve");
        ::close(descriptor);
        return false;
    }
    return true;  // kept open until jury ends
}

}  // namespace

// Everything that can fail is done before the first connection is taken, and each failure says why
// and returns exit_cannot_work. The store, the site, the server and the TLS context are locals
// that the handlers refer to, so the function must not return while a thread is still running
// them.
int run_serve(const ServeOptions& options) {
    const fs::path& contest = options.contest_folder;
    std::error_code error;
    if (!fs::is_directory(contest, error)) {
        say_error("немає теки змагання " + shown_path(contest));
        return exit_cannot_work;
    }
    // The last colon, because an IPv6 address has colons of its own: ::1:8080 splits into ::1 and
    // 8080.
    const size_t colon = options.listen.rfind(':');
    int port = 0;
    // A missing colon must be tested first, as the later parts count from it. atoi() stops at the
    // first character that is not a digit, so 80x would pass as 80; the search for other
    // characters refuses it. An empty port gives 0 and is refused too.
    if (colon == std::string::npos ||
        (port = std::atoi(options.listen.c_str() + colon + 1)) <= 0 || port > 65535 ||
        options.listen.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
        say_error("--listen має бути АДРЕСА:ПОРТ, наприклад 0.0.0.0:8080");
        return exit_cannot_work;
    }
    const std::string host = options.listen.substr(0, colon);
    beast::error_code parse_error;
    const asio::ip::address address = asio::ip::make_address(host, parse_error);
    if (parse_error) {
        say_error("--listen: «" + host + "» не є IP-адресою");
        return exit_cannot_work;
    }
    if (options.tls_cert.has_value() != options.tls_key.has_value()) {
        say_error("--tls-cert і --tls-key задають разом");
        return exit_cannot_work;
    }
    std::string failure;
    std::optional<ContestSettings> settings = read_contest_settings(contest / "contest.toml", failure);
    if (!settings) {
        say_error(failure);
        return exit_cannot_work;
    }
    const std::vector<Task> tasks = contest_tasks(contest);
    if (tasks.empty()) {
        say_error("у теці змагання " + shown_path(contest) + " немає жодної теки задачі (sqroot, details, abc)");
        return exit_cannot_work;
    }
    if (!secrets_ready()) {
        say_error("libsodium не запустилася: немає джерела випадковості");
        return exit_cannot_work;
    }
    // Taken before the store is opened and recovered, so that recovery does not run on a folder
    // where another server is at work.
    if (!lock_folder(contest)) return exit_cannot_work;
    std::unique_ptr<Store> store = open_sqlite_store(contest, failure);
    if (!store) {
        say_error(failure);
        return exit_cannot_work;
    }
    for (const std::string& line : store->recover()) std::cerr << "jury serve: " << line << '\n';

    std::optional<ssl::context> tls;
    if (options.tls_cert) {
        tls.emplace(ssl::context::tls_server);
        // With SSL and TLS 1.0 and 1.1 switched off, clients need at least TLS 1.2.
        tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        beast::error_code tls_error;
        tls->use_certificate_chain_file(options.tls_cert->string(), tls_error);
        // Tried only when the certificate was read, so that the first error is the one reported.
        if (!tls_error) tls->use_private_key_file(options.tls_key->string(), ssl::context::pem, tls_error);
        if (tls_error) {
            say_error("не вдалося прочитати сертифікат чи ключ TLS: " + tls_error.message());
            return exit_cannot_work;
        }
    }

    // Hundreds of connections need as many descriptors.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privileges. A failure is ignored: the
    // server then runs with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    SiteSettings site_settings;
    site_settings.contest_folder = contest;
    site_settings.contest_id = settings->id.empty() ? fs::absolute(contest).lexically_normal().filename().string()
                                                    : settings->id;
    // A path ending in a slash has an empty last part: for /srv/spring/ the filename is empty,
    // while the parent path is /srv/spring, which gives spring.
    if (site_settings.contest_id.empty()) site_settings.contest_id = fs::absolute(contest).parent_path().filename().string();
    site_settings.contest = *settings;
    site_settings.tasks = tasks;
    site_settings.max_answer_size = options.max_size;
    site_settings.session_seconds = options.session_seconds;
    site_settings.tls = tls.has_value();
    // The path of the running program itself, so it does not depend on how jury was started or on
    // PATH.
    site_settings.jury_program = fs::read_symlink("/proc/self/exe", error);
    Site site(site_settings, *store);
    Server server{site, tls.has_value()};

    asio::io_context io;
    tcp::acceptor acceptor(io);
    beast::error_code listen_error;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), listen_error);
    // Lets a restarted server bind the port while connections of the previous one are still in
    // TIME_WAIT; it has an effect only if set before bind(). Each step runs only if the one before
    // it worked, so listen_error keeps the first failure.
    if (!listen_error) acceptor.set_option(asio::socket_base::reuse_address(true), listen_error);
    if (!listen_error) acceptor.bind(endpoint, listen_error);
    if (!listen_error) acceptor.listen(asio::socket_base::max_listen_connections, listen_error);
    if (listen_error) {
        say_error("не вдалося слухати " + options.listen + ": " + system_reason(listen_error.value()));
        return exit_cannot_work;
    }
    auto listener = std::make_shared<Listener>(io, std::move(acceptor), server, tls ? &*tls : nullptr);
    // Only queues the first accept; nothing is handled until io.run() below.
    listener->accept();

    asio::signal_set signals(io, SIGINT, SIGTERM);
    asio::steady_timer finishing(io);
    const auto until = std::make_shared<std::chrono::steady_clock::time_point>();
    // Looks every 50 ms whether the requests under way are done, and stops the loop when none are
    // left or the time is up. Stopping drops the idle connections as well. It captures itself and
    // other locals by reference, which holds because the threads are joined before the function
    // returns.
    std::function<void()> wait_for_requests = [&] {
        if (server.under_way == 0 || std::chrono::steady_clock::now() >= *until) return io.stop();
        finishing.expires_after(std::chrono::milliseconds(50));
        finishing.async_wait([&](beast::error_code) { wait_for_requests(); });
    };
    signals.async_wait([&](beast::error_code, int) {
        std::cerr << "jury serve: зупиняюся: нових запитів не приймаю, завершую розпочаті\n";
        // Set first, so that answers sent from now on close their connections and no finished
        // connection reads another request.
        server.stopping = true;
        listener->stop();
        site.stop();
        *until = std::chrono::steady_clock::now() + finishing_time;
        // Called only after the deadline has been set, because it compares the time with *until at
        // once.
        wait_for_requests();
    });

    std::cout << "jury serve: змагання «" << site_settings.contest_id << "» відкрито за адресами:\n";
    for (const std::string& shown : openable_addresses(host, port, tls.has_value())) std::cout << "  " << shown << '\n';
    std::cout << "Зупинити: Ctrl-C." << std::endl;

    // More threads than cores, because requests block their thread on fsync and password hashing.
    // Two cores give 16 and eight give 32; hardware_concurrency() may return 0 when it does not
    // know, and 16 still holds.
    const unsigned thread_count = std::max(16u, 4 * std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    // Counts from 1 because the main thread is one of the pool: it runs the same loop below.
    for (unsigned k = 1; k < thread_count; ++k) threads.emplace_back([&io] { io.run(); });
    io.run();
    // All handlers must be over before the locals they refer to are destroyed.
    for (std::thread& thread : threads) thread.join();
    std::cout << "jury serve: зупинено" << std::endl;
    return exit_all_well;
}
