// The server's routes. answer() is the one door: it finds the caller, checks
// the route's access and, for a page's request that changes anything, the
// CSRF token, then calls the route's handler. A contestant reaches only their
// own submissions: every number asked for is checked against its owner.
#include "site.h"

#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sstream>
#include <variant>

#include "pages.h"
#include "secrets.h"
#include "unattended_run.h"
#include "scratch_folder.h"
#include "judging.h"
#include "zip_file.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Serves a contest over HTTP: login, uploads, the jury's pages and a JSON API. Site::answer splits
// the path, has State::identify turn a cookie or basic credentials into a Caller, and passes that
// to a State method that builds the HttpReply. The page's upload and the API's submission both end
// in State::take, so one set of rules decides what is kept. State holds what requests share, with
// mutexes around the login failures, the remembered logins and the standings run. Handlers past
// the login check dereference the caller's account, so they must stay behind it.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A login's failures within the last minute, per account and per address.
constexpr int failures_per_account = 5;
// Larger than the account's limit because the failures of all accounts tried from one address add
// up here.
constexpr int failures_per_address = 20;
constexpr std::int64_t failure_window_ms = 60000;

// Keeps the times of recent failures in one map. The "a:" and "p:" prefixes keep an account named
// like an address from sharing that address's count. Callers ask wait_seconds before checking a
// password and report a wrong one with failed; a successful login does not erase earlier failures.
class LoginLimit {
public:
    // Seconds to wait before another try, or 0.
    int wait_seconds(const std::string& account, const std::string& address) {
        std::lock_guard lock(mutex_);
        const std::int64_t now = now_ms();
        return std::max(wait_for(failures_["a:" + account], failures_per_account, now),
                        wait_for(failures_["p:" + address], failures_per_address, now));
    }
    void failed(const std::string& account, const std::string& address) {
        std::lock_guard lock(mutex_);
        const std::int64_t now = now_ms();
        if (failures_.size() > 100000) failures_.clear();  // a flood of made-up names: memory stays bounded
        failures_["a:" + account].push_back(now);
        failures_["p:" + address].push_back(now);
    }

private:
    // Drops the expired times first, so the deque holds only failures inside the window, oldest in
    // front. The caller must hold mutex_.
    static int wait_for(std::deque<std::int64_t>& times, int allowed, std::int64_t now) {
        while (!times.empty() && times.front() <= now - failure_window_ms) times.pop_front();
        if (static_cast<int>(times.size()) < allowed) return 0;
        // The wait lasts until the oldest failure leaves the window, rounded up to whole seconds.
        // With the oldest at 0 ms and now at 20500 ms, (60000 - 20500 + 999) / 1000 gives 40. The
        // loop above leaves at least 1 ms, so the result is at least 1 and is never mistaken for
        // 0, "no wait".
        return static_cast<int>((times.front() + failure_window_ms - now + 999) / 1000);
    }
    std::mutex mutex_;
    std::map<std::string, std::deque<std::int64_t>> failures_;
};

enum class Access { anyone, signed_in, contestant, jury };

// What identify found out. A session comes only together with an account; an account without a
// session means basic authentication. token_hash is filled for any cookie of the right length,
// even when no session matches it.
struct Caller {
    std::optional<Account> account;
    std::optional<Session> session;  // signed in by the page's cookie
    std::string token_hash;
};

struct Route;

std::string lower(std::string text) {
    // The cast matters: std::tolower is undefined for negative values, and bytes of UTF-8 names
    // are negative where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A missing header reads as an empty string, so callers treat absent and empty alike.
std::string header(const HttpAsk& ask, const std::string& name) {
    const auto found = ask.headers.find(name);
    return found == ask.headers.end() ? std::string() : found->second;
}

// The body's media type in lower case, without its parameters.
std::string media_type(const HttpAsk& ask) {
    std::string type = lower(header(ask, "content-type"));
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    return type;
}

// The value of the first cookie with this name, or an empty string. The name is compared at the
// start of each pair, after its leading spaces, so "xjury_session=1" does not pass for
// "jury_session".
std::string cookie(const HttpAsk& ask, const std::string& name) {
    const std::string all = header(ask, "cookie");
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        std::string pair = all.substr(at, end - at);
        const size_t first = pair.find_first_not_of(' ');
        pair = first == std::string::npos ? "" : pair.substr(first);
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// -1 for anything but a hexadecimal digit, which url_decoded uses to leave a malformed escape
// alone.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; in a form's fields (plus_is_space) '+' is a space too.
std::string url_decoded(std::string_view text, bool plus_is_space = false) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        // A '%' without two hexadecimal digits after it is kept as text: "a%2" stays "a%2", while
        // "%41" becomes "A". The bound k + 2 < size makes sure both digits exist before they are
        // read.
        if (text[k] == '+' && plus_is_space) out += ' ';
        else if (text[k] == '%' && k + 2 < text.size() && hex_value(text[k + 1]) >= 0 && hex_value(text[k + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[k + 1]) * 16 + hex_value(text[k + 2]));
            k += 2;
        } else out += text[k];
    }
    return out;
}

// Splits the body at '&' before decoding, so an encoded "%26" inside a value does not end it. A
// name without '=' gets an empty value, and emplace keeps the first of repeated names: "a=1&a=2"
// gives a = "1".
std::map<std::string, std::string> form_fields(std::string_view body) {
    std::map<std::string, std::string> fields;
    size_t at = 0;
    // With <=, an empty body makes one harmless round: the pair is empty and skipped. Each round
    // moves at past the end it found, so the loop stops at size + 1.
    while (at <= body.size()) {
        size_t end = body.find('&', at);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (!pair.empty()) {
            fields.emplace(url_decoded(pair.substr(0, equals), true),
                           equals == std::string_view::npos ? "" : url_decoded(pair.substr(equals + 1), true));
        }
        at = end + 1;
    }
    return fields;
}

// name and password of HTTP basic authentication.
std::optional<std::pair<std::string, std::string>> basic_credentials(const HttpAsk& ask) {
    const std::string value = header(ask, "authorization");
    // The scheme's name is compared without regard to case. A match also proves that the value has
    // six characters, which substr(6) below needs in order not to throw.
    if (lower(value.substr(0, 6)) != "basic ") return std::nullopt;
    const std::string encoded = value.substr(6);
    // Decoded bytes are fewer than the base64 characters, so a buffer of the encoded size is
    // enough; length then gives the real size.
    std::string decoded(encoded.size(), '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), encoded.data(),
                          encoded.size(), " ", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    decoded.resize(length);
    // Only the first colon separates, so a password may contain more: "ann:a:b" gives "ann" and
    // "a:b". Without a colon, the request counts as having no credentials.
    const size_t colon = decoded.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return std::pair{decoded.substr(0, colon), decoded.substr(colon + 1)};
}

// UTC with milliseconds: 1500 becomes "1970-01-01T00:00:01.500+00:00". The fixed "+00:00" is right
// only because gmtime_r, not the local time, fills the fields.
std::string iso_time(std::int64_t time_ms) {
    const std::time_t seconds = static_cast<std::time_t>(time_ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char millis[16];
    std::snprintf(millis, sizeof millis, ".%03lld+00:00", static_cast<long long>(time_ms % 1000));
    return std::string(text) + millis;
}

// Hours are not wrapped at a day: 90000000 ms gives "25:00:00.000".
std::string relative_time(std::int64_t ms) {
    // The sign is written apart from the hours, since a zero hour cannot carry it: -90500 ms, a
    // time before the start, becomes "-0:01:30.500".
    const char* sign = ms < 0 ? "-" : "";
    ms = std::abs(ms);
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", sign, static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

struct Language {
    const char* id;
    const char* name;
    const char* extension;
};
// C++ must stay first, because language_of_file returns languages[0] for "cc" and "cxx". The ids
// are those the API's clients send, and the extension also ends the name a kept program gets.
const Language languages[] = {{"cpp", "C++", "cpp"}, {"c", "C", "c"}, {"pascal", "Pascal", "pas"}, {"python", "Python 3", "py"}};

// An exact, case-sensitive match, or nullptr.
const Language* language_with_id(std::string_view id) {
    for (const Language& language : languages) {
        if (id == language.id) return &language;
    }
    return nullptr;
}

// A program's language by its file's extension, as jury run finds it.
const Language* language_of_file(const std::string& name) {
    // The last dot counts, so "a.tar.py" is Python. A name without a dot or with an unknown
    // extension gives nullptr, which take() reads as "not a program".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return nullptr;
    const std::string extension = lower(name.substr(dot + 1));
    if (extension == "cc" || extension == "cxx") return &languages[0];
    for (const Language& language : languages) {
        if (extension == language.extension) return &language;
    }
    return nullptr;
}

HttpReply reply(int status, std::string content_type, std::string body) {
    HttpReply made;
    made.status = status;
    made.headers.emplace_back("Content-Type", std::move(content_type));
    made.body = std::move(body);
    return made;
}

HttpReply text_reply(int status, std::string text) { return reply(status, "text/plain; charset=utf-8", std::move(text)); }

HttpReply page_reply(int status, std::string body) { return reply(status, "text/html; charset=utf-8", std::move(body)); }

HttpReply json_reply(int status, const json& value) {
    // By default dump throws on invalid UTF-8, and file names come from clients with whatever
    // bytes they hold; with replace, such bytes turn into the replacement character and the reply
    // is still sent.
    return reply(status, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace));
}

HttpReply api_error(int status, const std::string& message) {
    return json_reply(status, {{"code", status}, {"message", message}});
}

// After a 303 the browser fetches the new address with GET, so reloading the page does not send
// the login or logout form again.
HttpReply see_other(const std::string& where) {
    HttpReply made = reply(303, "text/plain; charset=utf-8", "");
    made.headers.emplace_back("Location", where);
    return made;
}

// Standard base64 with padding, the form in which a Content-Security-Policy names a hash.
// ENCODED_LEN counts the closing zero byte, so the array can be returned as a C string.
std::string sha256_base64(std::string_view text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return encoded;
}

// The text between open and close, the first (or last) of them.
std::string_view between(std::string_view text, std::string_view open, std::string_view close, bool last) {
    // In "<b>x</b><b>y</b>" the first gives "x" and the last gives "y". The view returned points
    // into text, which must outlive it; a missing tag gives an empty view.
    const size_t start = last ? text.rfind(open) : text.find(open);
    if (start == std::string_view::npos) return {};
    const size_t end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return {};
    return text.substr(start + open.size(), end - start - open.size());
}

// The default for replies without a policy of their own. 'self' admits serve.css and serve.js but
// no inline style or script, so a page built with either would lose it.
const char* const page_policy =
    "default-src 'none'; style-src 'self'; script-src 'self'; connect-src 'self'; img-src 'self'; form-action 'self'; "
    "frame-ancestors 'none'; base-uri 'none'";

}  // namespace

// One State lives as long as its Site and is shared by all requests. The Store is held by
// reference and must outlive it.
struct Site::State {
    SiteSettings settings;
    Store& store;
    LoginLimit login_limit;
    // Held for a whole standings run and only ever tried, not waited for, so one run goes on at a
    // time.
    std::mutex standings_mutex;
    RunningPrograms running;  // jury contest, while it judges the standings
    // Basic authentication checked once, then remembered by a keyed hash of
    // name and password (never the password) for a while: an API client's
    // every request would otherwise take an Argon2id run.
    std::mutex remembered_mutex;
    std::map<std::string, std::pair<std::int64_t, std::string>> remembered;  // key: (expiry ms, password hash)
    unsigned char remember_key[crypto_generichash_KEYBYTES];

    State(SiteSettings s, Store& st) : settings(std::move(s)), store(st) {
        // A fresh key for each State: the hashes in remembered mean nothing outside this object.
        randombytes_buf(remember_key, sizeof remember_key);
    }

    // Whole seconds, the unit of the contest's start and end; submission times are in
    // milliseconds, hence the factors of 1000 elsewhere.
    ContestClock clock() const {
        return {now_ms() / 1000, settings.contest.start, settings.contest.end};
    }

    std::string api_base() const { return "/api/contests/" + settings.contest_id; }

    // The caller of a request: its session's cookie, else basic
    // authentication; a failed basic login counts against the limit and
    // answers 401 or 429 at once (limited).
    std::optional<HttpReply> identify(const HttpAsk& ask, Caller& caller) {
        const std::string token = cookie(ask, "jury_session");
        // Anything but 64 characters is not looked up. The store is asked by the token's hash, the
        // same form in which login() saved it.
        if (token.size() == 64) {
            caller.token_hash = sha256_hex(token);
            caller.session = store.session(caller.token_hash, now_ms() / 1000);
            if (caller.session) caller.account = store.account_with_id(caller.session->account_id);
            // A session whose account is gone is dropped, so later code may take caller.session to
            // mean that an account is there too. The request then goes on to basic authentication.
            if (!caller.account) caller.session.reset();
            if (caller.session) return std::nullopt;
        }
        const std::optional<std::pair<std::string, std::string>> credentials = basic_credentials(ask);
        // Neither a session nor credentials is not an error here: the caller stays anonymous, and
        // answer() decides what that caller may see.
        if (!credentials) return std::nullopt;
        const auto& [name, password] = *credentials;
        // Asked before any hashing, so a caller over the limit costs little, and even the right
        // password waits.
        if (int wait = login_limit.wait_seconds(name, ask.peer)) return too_many(wait, true);
        unsigned char key_bytes[32];
        // The zero byte keeps the two parts apart: without it, "ab" with "c" and "a" with "bc"
        // would give the same key.
        const std::string keyed = name + '\0' + password;
        crypto_generichash(key_bytes, sizeof key_bytes, reinterpret_cast<const unsigned char*>(keyed.data()),
                           keyed.size(), remember_key, sizeof remember_key);
        const std::string key(reinterpret_cast<const char*>(key_bytes), sizeof key_bytes);
        std::optional<Account> account = store.account_named(name);
        {
            std::lock_guard lock(remembered_mutex);
            const auto found = remembered.find(key);
            // A remembered login holds only while the account exists with the same password hash,
            // so changing the password or removing the account ends it at once, before the expiry.
            if (found != remembered.end() && found->second.first > now_ms() && account &&
                account->password_hash == found->second.second) {
                caller.account = account;
                return std::nullopt;
            }
        }
        // Runs outside the lock, so a slow check does not hold up other callers. An unknown name
        // comes with an empty hash, and password_matches must refuse it, since the account is
        // dereferenced below. Unknown names and wrong passwords get the same answer.
        if (!password_matches(password, account ? account->password_hash : std::string())) {
            login_limit.failed(name, ask.peer);
            HttpReply refused = api_error(401, "невірне ім'я або пароль");
            refused.headers.emplace_back("WWW-Authenticate", "Basic realm=\"jury\", charset=\"UTF-8\"");
            return refused;
        }
        {
            std::lock_guard lock(remembered_mutex);
            // Bounds the memory. Clearing loses nothing lasting: each client's next request just
            // goes through the full password check again.
            if (remembered.size() > 100000) remembered.clear();
            // Remembered for 600000 ms, ten minutes from this check; later hits do not extend it.
            remembered[key] = {now_ms() + 600000, account->password_hash};
        }
        caller.account = account;
        return std::nullopt;
    }

    // The same refusal for both doors: JSON for basic authentication, the login page for the form.
    // Retry-After carries the seconds for programs.
    HttpReply too_many(int wait, bool api) {
        const std::string text = "забагато невдалих спроб входу; спробуйте за " + std::to_string(wait) + " с";
        HttpReply refused = api ? api_error(429, text) : page_reply(429, login_page(settings.contest.title, Notice{true, text}));
        refused.headers.emplace_back("Retry-After", std::to_string(wait));
        return refused;
    }

    // ---- Pages ----------------------------------------------------------

    HttpReply home(const Caller& caller) {
        if (!caller.account) return page_reply(200, login_page(settings.contest.title, std::nullopt));
        // Empty under basic authentication, where there is no session and answer() asks for no
        // token.
        const std::string csrf = caller.session ? caller.session->csrf_token : "";
        if (caller.account->jury) {
            JuryView view{settings.contest.title, caller.account->name, csrf, clock(), {}, store.submissions(std::nullopt)};
            for (const Account& account : store.accounts()) {
                if (!account.jury) view.contestants.push_back(account.name);
            }
            return page_reply(200, jury_page(view));
        }
        ContestantView view{settings.contest.title, caller.account->name, csrf, clock(), {},
                            store.submissions(caller.account->id)};
        for (Task task : settings.tasks) {
            const std::string name(task_files(task).name);
            const std::string program = "програма " + name + ".cpp, .c, .pas або .py до " +
                                        std::to_string(largest_program_size / 1024) + " КіБ";
            const std::string answer = "файл відповіді " + std::string(task_files(task).answer_file);
            // The hint shown beside each task must agree with what take() accepts for the same
            // setting.
            switch (settings.contest.submissions_of(task)) {
                case Submissions::programs: view.tasks.push_back({name, program}); break;
                case Submissions::answers: view.tasks.push_back({name, answer}); break;
                case Submissions::either: view.tasks.push_back({name, answer + " або " + program}); break;
            }
        }
        return page_reply(200, contestant_page(view));
    }

    HttpReply login(const HttpAsk& ask) {
        const std::map<std::string, std::string> fields = form_fields(ask.body);
        const auto field = [&](const char* name) {
            const auto found = fields.find(name);
            return found == fields.end() ? std::string() : found->second;
        };
        const std::string name = field("name");
        // Counts against the same limit as basic authentication, so switching from one to the
        // other gives no extra tries.
        if (int wait = login_limit.wait_seconds(name, ask.peer)) return too_many(wait, false);
        const std::optional<Account> account = store.account_named(name);
        if (!password_matches(field("password"), account ? account->password_hash : std::string())) {
            login_limit.failed(name, ask.peer);
            return page_reply(401, login_page(settings.contest.title, Notice{true, "Невірний логін або пароль."}));
        }
        const std::string token = random_token();
        const std::int64_t expires = now_ms() / 1000 + settings.session_seconds;
        // Only the hash of the token is stored, while the token itself goes into the cookie; the
        // stored rows cannot be used as cookies. The second random_token is the session's CSRF
        // token, separate from the first.
        store.add_session(sha256_hex(token), Session{account->id, random_token(), expires});
        HttpReply made = see_other("/");
        // HttpOnly hides the cookie from scripts, and SameSite=Strict keeps browsers from sending
        // it with requests made by other sites. Secure is added only under TLS, since over plain
        // HTTP a browser would not return such a cookie.
        made.headers.emplace_back("Set-Cookie", "jury_session=" + token + "; Path=/; Max-Age=" +
                                                    std::to_string(settings.session_seconds) +
                                                    "; HttpOnly; SameSite=Strict" + (settings.tls ? "; Secure" : ""));
        return made;
    }

    HttpReply logout(const Caller& caller) {
        // The session is removed on the server too, so a copy of the cookie stops working.
        // Max-Age=0 then makes the browser drop its own.
        if (!caller.token_hash.empty()) store.remove_session(caller.token_hash);
        HttpReply made = see_other("/");
        made.headers.emplace_back("Set-Cookie", std::string("jury_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict") +
                                                    (settings.tls ? "; Secure" : ""));
        return made;
    }

    // Why a contestant's file cannot be taken now, or none.
    std::optional<std::pair<int, std::string>> refusal(const std::optional<Task>& task, const std::string& bytes,
                                                       bool program) {
        const ContestClock now = clock();
        // The start is included and the end is not: with a start at 1000 and an end at 2000, a
        // file is taken from second 1000 through 1999 and refused at 2000. A bound that is not set
        // does not limit.
        if (now.start && now.now < *now.start) {
            return std::pair{403, "Змагання ще не почалося (початок о " + clock_time(*now.start * 1000) +
                                      "); файл не збережено."};
        }
        if (now.end && now.now >= *now.end) {
            return std::pair{403, "Змагання закінчилося о " + clock_time(*now.end * 1000) + "; файл не збережено."};
        }
        // take() dereferences the task once this function returns none, so this check must stay
        // here.
        if (!task) return std::pair{404, std::string("Такої задачі немає в цьому змаганні; файл не збережено.")};
        if (bytes.empty()) return std::pair{400, std::string("Файл порожній; файл не збережено.")};
        // The limit depends on whether the file is taken as a program, which the caller must
        // settle first. A file of exactly the limit is still accepted.
        const std::uintmax_t limit = program ? largest_program_size : settings.max_answer_size;
        if (bytes.size() > limit) {
            return std::pair{413, "Файл більший за " + std::to_string(limit) + " байтів; файл не збережено."};
        }
        return std::nullopt;
    }

    // What the contest takes for a task: "programs", "answers" or "either";
    // an unknown task is refused before this matters.
    Submissions taken_for(const std::optional<Task>& task) const {
        return task ? settings.contest.submissions_of(*task) : Submissions::answers;
    }

    // Tells the API whether to list languages at all.
    bool any_programs() const {
        return std::any_of(settings.tasks.begin(), settings.tasks.end(),
                           [&](Task task) { return settings.contest.submissions_of(task) != Submissions::answers; });
    }

    // A task known to the program but not part of this contest is refused just like an unknown
    // name.
    std::optional<Task> contest_task(const std::string& name) const {
        const std::optional<Task> task = task_named(name);
        if (!task || std::find(settings.tasks.begin(), settings.tasks.end(), *task) == settings.tasks.end()) {
            return std::nullopt;
        }
        return task;
    }

    // The durable keeping of a contestant's file: a refusal's status and
    // text, or the kept submission.
    std::variant<std::pair<int, std::string>, Submission> take(const Account& account, const std::string& task_name,
                                                               const Language* language, const std::string& file_name,
                                                               std::string bytes) {
        const std::optional<Task> task = contest_task(task_name);
        const Submissions kind = taken_for(task);
        // With "either", a file of a program's language is the program.
        const bool program = kind == Submissions::programs || (kind == Submissions::either && language != nullptr);
        // Comes before the language check, so a late file or an unknown task is reported as such,
        // not as an unknown language.
        if (std::optional<std::pair<int, std::string>> refused = refusal(task, bytes, program)) return *refused;
        if (kind == Submissions::programs && language == nullptr) {
            return std::pair{400, std::string("Невідома мова програми: надсилайте .cpp, .c, .pas або .py; файл не збережено.")};
        }
        NewSubmission asked;
        asked.account_id = account.id;
        asked.contestant = account.name;
        asked.task = task_name;
        // The contestant's name for the file is kept only as a record. The room name below is
        // built from the checked task name and a fixed extension, or is the task's answer file:
        // "My Try.CXX" sent for task t becomes t.cpp.
        asked.original_name = file_name;
        if (program) {
            asked.language = language->id;
            asked.room_name = task_name + "." + language->extension;
        } else {
            asked.room_name = std::string(task_files(*task).answer_file);
        }
        // The bytes are moved, not copied, so nothing after this line may read them.
        asked.bytes = std::move(bytes);
        Kept kept = store.keep(std::move(asked));
        // No submission means the store could not keep the file. The contestant gets its reason
        // with 507, and no receipt is given.
        if (!kept.submission) return std::pair{507, kept.failure};
        return *kept.submission;
    }

    // The page's upload: the file itself is the body and its name, percent-
    // encoded, is in X-File-Name; answered in plain text with the receipt or
    // the refusal, which the page's script shows.
    HttpReply upload(const HttpAsk& ask, const Caller& caller, const std::string& task_name) {
        if (media_type(ask) != "application/octet-stream") {
            return text_reply(415, "Файл надсилають як application/octet-stream; файл не збережено.");
        }
        // Decoded without plus_is_space: a file named "c++.cpp" must keep its pluses.
        const std::string name = url_decoded(header(ask, "x-file-name"));
        // answer() has checked that there is an account and that it is not a jury one.
        auto taken = take(*caller.account, task_name, language_of_file(name), name, ask.body);
        if (auto* refused = std::get_if<std::pair<int, std::string>>(&taken)) {
            return text_reply(refused->first, refused->second);
        }
        return text_reply(200, receipt_text(std::get<Submission>(taken)));
    }

    HttpReply download(const Submission& s) {
        const std::optional<std::string> bytes = store.submission_bytes(s);
        if (!bytes) return page_reply(500, message_page(settings.contest.title, "Файл посилки не прочитано."));
        HttpReply made = reply(200, "application/octet-stream", *bytes);
        // The number in front tells apart downloads of the same task: submission 17 may come as
        // "17-t.cpp". The kept room name is used, not the name the contestant gave.
        made.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + std::to_string(s.number) + "-" +
                                                             s.room_name + "\"");
        return made;
    }

    // jury contest over room/ as it is now, its standings page served with
    // its own style and script allowed by their hashes.
    HttpReply standings() {
        // A second request is refused with 409 at once instead of holding its thread while the
        // first run lasts.
        std::unique_lock lock(standings_mutex, std::try_to_lock);
        if (!lock) return page_reply(409, message_page(settings.contest.title, "Таблицю вже рахують; зачекайте."));
        // An optional, so that a failure to create the folder is caught by itself while the folder
        // outlives the try block; the page is read from it below.
        std::optional<ScratchFolder> scratch;
        try {
            scratch.emplace();
        } catch (const fs::filesystem_error& error) {
            return page_reply(500, message_page(settings.contest.title, std::string("Немає тимчасової теки: ") + error.what()));
        }
        const fs::path page = scratch->path() / "standings.html";
        // The request waits here for up to 30 minutes. Passing running registers the program, so
        // Site::stop can end it early.
        const ProgramEnd end = run_unattended({settings.jury_program.string(), "contest",
                                               fs::absolute(settings.contest_folder).string(), "--html", page.string()},
                                              scratch->path(), std::chrono::minutes(30), &running);
        std::string failure;
        // Any exit code except 2 is accepted, provided the page was written and can be read; a run
        // that ended otherwise, by the time limit for instance, gives no page.
        const std::optional<std::string> bytes =
            end.kind == ProgramEnd::Kind::exited && end.exit_code != 2 ? reference_bytes(page, failure) : std::nullopt;
        if (!bytes) {
            return page_reply(500, message_page(settings.contest.title,
                                                "jury contest не склав таблицю: " + describe_end(end) + "\n" +
                                                    end.console_text.substr(0, 4000)));
        }
        HttpReply made = page_reply(200, *bytes);
        // The hashes must cover exactly the text between the tags, or the browser blocks the style
        // or script. Setting the header here also keeps answer() from adding page_policy, which
        // would forbid both.
        made.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'none'; style-src 'sha256-" +
                                      sha256_base64(between(*bytes, "<style>", "</style>", false)) +
                                      "'; script-src 'sha256-" +
                                      sha256_base64(between(*bytes, "<script>", "</script>", true)) +
                                      "'; img-src data:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
        return made;
    }

    // ---- The Contest API -------------------------------------------------

    json submission_json(const Submission& s) const {
        return {{"id", std::to_string(s.number)},
                {"problem_id", s.task},
                {"team_id", s.contestant},
                {"language_id", s.language.empty() ? json(nullptr) : json(s.language)},
                {"time", iso_time(s.time_ms)},
                {"contest_time", settings.contest.start ? json(relative_time(s.time_ms - *settings.contest.start * 1000))
                                                        : json(nullptr)},
                {"entry_point", nullptr},
                {"files", json::array({{{"href", "contests/" + settings.contest_id + "/submissions/" +
                                                     std::to_string(s.number) + "/files"},
                                        {"filename", "files.zip"},
                                        {"mime", "application/zip"}}})},
                {"size", s.size},
                {"sha256", s.sha256},
                {"filename", s.original_name}};
    }

    json contest_json() const {
        json contest = {{"id", settings.contest_id},
                        {"name", settings.contest.title.empty() ? settings.contest_id : settings.contest.title},
                        {"formal_name", settings.contest.title},
                        {"start_time", settings.contest.start ? json(iso_time(*settings.contest.start * 1000)) : json(nullptr)},
                        {"scoreboard_type", "score"},
                        {"penalty_time", 0}};
        // The duration needs both ends, so the key is absent when either is not set.
        if (settings.contest.start && settings.contest.end) {
            contest["duration"] = relative_time((*settings.contest.end - *settings.contest.start) * 1000);
        }
        return contest;
    }

    // Checks the JSON field by field, unpacks the one file from base64 and zip, and hands it to
    // take(), which applies the contest's hours, task and size rules as for a page's upload.
    HttpReply api_submit(const HttpAsk& ask, const Caller& caller) {
        if (caller.account->jury) return api_error(403, "посилки надсилають облікові записи учасників");
        json body;
        try {
            body = json::parse(ask.body);
        } catch (const json::exception&) {
            return api_error(400, "тіло запиту має бути об'єктом JSON");
        }
        if (!body.is_object()) return api_error(400, "тіло запиту має бути об'єктом JSON");
        // Refused rather than ignored, so a client does not believe that its own number or time
        // was kept.
        for (const char* forbidden : {"id", "time", "contest_time"}) {
            if (body.contains(forbidden)) return api_error(400, std::string(forbidden) + " задає сервер, не клієнт");
        }
        // team_id may be left out; when given, it can only name the caller.
        if (body.contains("team_id") && body["team_id"] != caller.account->name) {
            return api_error(403, "team_id має бути вашим");
        }
        if (!body.contains("problem_id") || !body["problem_id"].is_string()) return api_error(400, "немає problem_id");
        const Language* language = nullptr;
        const Submissions kind = taken_for(contest_task(body["problem_id"].get<std::string>()));
        const bool language_given = body.contains("language_id") && !body["language_id"].is_null();
        // Under "either", the presence of language_id makes the choice: with it the file is a
        // program, without it an answer file. take() reaches the same choice from whether language
        // is null. An unknown task counts as "answers" here and gets its 404 from take().
        if (kind == Submissions::programs || (kind == Submissions::either && language_given)) {
            if (!body.contains("language_id") || !body["language_id"].is_string()) return api_error(400, "немає language_id");
            language = language_with_id(body["language_id"].get<std::string>());
            if (language == nullptr) return api_error(404, "невідома мова (див. /languages)");
        } else if (language_given) {
            return api_error(400, "у цій задачі надсилають файли відповідей, без language_id");
        }
        // The two branches differ in kind, so the reference binds to a temporary copy, which lives
        // as long as the reference does; encoded below points into it.
        const json& files = body.contains("files") ? body["files"] : json();
        if (!files.is_array() || files.size() != 1 || !files[0].is_object() || !files[0].contains("data") ||
            !files[0]["data"].is_string()) {
            return api_error(400, "files має бути масивом з одним об'єктом {\"data\": архів zip у base64}");
        }
        if (files[0].contains("mime") && files[0]["mime"] != "application/zip") {
            return api_error(400, "files: mime має бути application/zip");
        }
        const std::string& encoded = files[0]["data"].get_ref<const std::string&>();
        // Every four characters give at most three bytes, and the extra 3 covers an incomplete
        // group: 10 characters get a buffer of 9.
        std::string archive(encoded.size() / 4 * 3 + 3, '\0');
        size_t length = 0;
        // Spaces and line breaks are skipped, since encoders often wrap lines. With no end pointer
        // given, any other leftover character makes the call fail instead of cutting the data
        // short.
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(archive.data()), archive.size(), encoded.data(),
                              encoded.size(), " \r\n", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
            return api_error(400, "files: data не є base64");
        }
        archive.resize(length);
        const std::uintmax_t limit = language != nullptr ? largest_program_size : settings.max_answer_size;
        std::string failure;
        std::optional<ZippedFile> file = only_file_of_zip(archive, limit, failure);
        // The status hangs on how the message from only_file_of_zip begins. If that wording
        // changes, a file that is too large is answered with 400 instead of 413.
        if (!file) return api_error(failure.rfind("файл більший", 0) == 0 ? 413 : 400, failure);
        auto taken = take(*caller.account, body["problem_id"].get<std::string>(), language, file->name,
                          std::move(file->bytes));
        if (auto* refused = std::get_if<std::pair<int, std::string>>(&taken)) {
            return api_error(refused->first, refused->second);
        }
        const Submission& kept = std::get<Submission>(taken);
        HttpReply made = json_reply(201, submission_json(kept));
        made.headers.emplace_back("Location", api_base() + "/submissions/" + std::to_string(kept.number));
        return made;
    }

    // A submission by the number in the path, when the caller may see it:
    // the jury every one, a contestant only their own.
    std::optional<Submission> visible_submission(const std::string& number, const Caller& caller) {
        // Eighteen digits always fit in 64 bits, whose largest value has 19, so stoll cannot
        // overflow; the digit check keeps out signs, spaces and letters.
        if (number.empty() || number.size() > 18 || number.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        std::optional<Submission> s = store.submission(std::stoll(number));
        // Someone else's submission gives the same result as a missing one, so a contestant cannot
        // learn which numbers exist.
        if (!s || (!caller.account->jury && s->account_id != caller.account->id)) return std::nullopt;
        return s;
    }

    // Picks the resource by the number of path parts and their names. Every index into path
    // follows a check of its size, and whatever matches nothing falls through to the 404 at the
    // end.
    HttpReply api(const HttpAsk& ask, const Caller& caller, const std::vector<std::string>& path) {
        // path: "api", "contests", id, ...
        if (path.size() == 1) return json_reply(200, {{"version", "2023-06"}, {"provider", {{"name", "jury"}}}});
        if (path.size() == 2 && path[1] == "contests") return json_reply(200, json::array({contest_json()}));
        if (path.size() < 3 || path[1] != "contests" || path[2] != settings.contest_id) {
            return api_error(404, "немає такого змагання");
        }
        const std::string what = path.size() > 3 ? path[3] : "";
        // Submissions are the only resource under the contest that takes POST; the lines below may
        // assume a reading request.
        if (ask.method == "POST") {
            if (path.size() == 4 && what == "submissions") return api_submit(ask, caller);
            return api_error(405, "цей запит не приймає POST");
        }
        if (path.size() == 3) return json_reply(200, contest_json());
        if (path.size() == 4 && what == "problems") {
            json problems = json::array();
            int ordinal = 0;
            for (Task task : settings.tasks) {
                const std::string name(task_files(task).name);
                problems.push_back({{"id", name}, {"label", upper_task_name(task)}, {"name", upper_task_name(task)},
                                    {"ordinal", ordinal++}});
            }
            return json_reply(200, problems);
        }
        if (path.size() == 4 && what == "languages") {
            json list = json::array();
            if (any_programs()) {
                for (const Language& language : languages) {
                    list.push_back({{"id", language.id}, {"name", language.name},
                                    {"extensions", json::array({language.extension})}, {"entry_point_required", false}});
                }
            }
            return json_reply(200, list);
        }
        if (path.size() == 4 && what == "teams") {
            json teams = json::array();
            for (const Account& account : store.accounts()) {
                // The jury's accounts are not teams and stay out of the list.
                if (account.jury) continue;
                teams.push_back({{"id", account.name}, {"name", account.name},
                                 {"display_name", account.full_name.empty() ? account.name : account.full_name}});
            }
            return json_reply(200, teams);
        }
        if (what == "submissions") {
            if (path.size() == 4) {
                json list = json::array();
                // The filter by owner is applied in the store's query, matching the rule in
                // visible_submission.
                for (const Submission& s :
                     store.submissions(caller.account->jury ? std::nullopt : std::optional(caller.account->id))) {
                    list.push_back(submission_json(s));
                }
                return json_reply(200, list);
            }
            // There is a fifth part here: what is not empty, so the path has at least four, and
            // exactly four has returned above.
            const std::optional<Submission> s = visible_submission(path[4], caller);
            if (!s) return api_error(404, "немає такої посилки");
            if (path.size() == 5) return json_reply(200, submission_json(*s));
            if (path.size() == 6 && path[5] == "files") {
                const std::optional<std::string> bytes = store.submission_bytes(*s);
                // An empty archive stands for both failures, bytes that could not be read and a
                // zip that could not be made.
                const std::string archive = bytes ? zip_of({s->room_name, *bytes}) : "";
                if (archive.empty()) return api_error(500, "архів посилки не склався");
                HttpReply made = reply(200, "application/zip", archive);
                made.headers.emplace_back("Content-Disposition", "attachment; filename=\"files.zip\"");
                return made;
            }
        }
        return api_error(404, "немає такого ресурсу");
    }
};

Site::Site(SiteSettings settings, Store& store) : state_(std::make_unique<State>(std::move(settings), store)) {}
Site::~Site() = default;

// A standings run may otherwise keep its request busy for up to 30 minutes.
void Site::stop() { state_->running.end_all(); }

std::uintmax_t Site::body_limit() const {
    // The larger of the two limits, since the request's task is not known while its body is still
    // being read.
    const std::uintmax_t file = std::max(largest_program_size, state_->settings.max_answer_size);
    // Base64 turns 3 bytes into 4 characters: a limit of 300000 bytes gives 400000 + 65536 =
    // 465536. The 64 KiB also covers what the division drops, the zip's own headers and the other
    // JSON fields.
    return file / 3 * 4 + 64 * 1024;  // the base64 of a zip in JSON around the file
}

namespace {

// Cuts the query and splits at '/', dropping empty parts, so "/api//contests/" gives "api" and
// "contests", and "/" gives none. Decoding comes after splitting: "%2F" stays inside its part and
// does not make a new one.
std::vector<std::string> path_parts(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> parts;
    size_t at = 1;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) parts.push_back(url_decoded(path.substr(at, end - at)));
        at = end + 1;
    }
    return parts;
}

}  // namespace

// The order of the checks is the access rule: method, caller, CSRF token, origin, and only then
// the routes. A new route belongs below them, and below the account check unless strangers may use
// it.
HttpReply Site::answer(const HttpAsk& ask) {
    State& s = *state_;
    const std::vector<std::string> path = path_parts(ask.target);
    const bool api = !path.empty() && path[0] == "api";
    // Only POST gets past the method check with this set. Routes that alter something must require
    // it, because the token and origin checks are skipped without it.
    const bool changes = ask.method != "GET" && ask.method != "HEAD";
    HttpReply made;
    // Called on the spot, so that return leaves only the lambda; every reply, early refusals
    // included, still passes through the headers added below.
    [&] {
        if (ask.method != "GET" && ask.method != "HEAD" && ask.method != "POST") {
            made = api ? api_error(405, "метод не підтримано") : page_reply(405, message_page(s.settings.contest.title, "Метод не підтримано."));
            return;
        }
        // The style sheet and script need no caller.
        if (!changes && path.size() == 1 && (path[0] == "serve.css" || path[0] == "serve.js")) {
            made = path[0] == "serve.css" ? reply(200, "text/css; charset=utf-8", std::string(page_style()))
                                          : reply(200, "text/javascript; charset=utf-8", std::string(page_script()));
            return;
        }
        Caller caller;
        if (std::optional<HttpReply> refused = s.identify(ask, caller)) {
            made = std::move(*refused);
            return;
        }
        // The page's upload answers its script in plain text, every refusal
        // included; the other pages answer with a page.
        const bool upload = path.size() == 2 && path[0] == "upload";
        const auto refused_page = [&](int status, const std::string& text) {
            return upload ? text_reply(status, text + " Файл не збережено.")
                          : page_reply(status, message_page(s.settings.contest.title, text));
        };
        // A page's request that changes anything carries its session's CSRF
        // token (a form field, or X-CSRF-Token for a script), and, when the
        // browser names it, comes from this very site.
        const bool logging_in = path.size() == 1 && path[0] == "login";
        // Login is exempt because its form has no session's token to carry, even when the browser
        // still holds an old cookie. Callers with basic authentication have no session and are not
        // asked for one.
        if (changes && caller.session && !logging_in) {
            std::string token = header(ask, "x-csrf-token");
            const std::string type = media_type(ask);
            // The body is searched only when it is a form. An upload or a JSON request made with a
            // session must therefore send the token in its header.
            if (token.empty() && (type.empty() || type == "application/x-www-form-urlencoded")) {
                const auto fields = form_fields(ask.body);
                if (fields.count("csrf")) token = fields.at("csrf");
            }
            if (!same_secret(token, caller.session->csrf_token)) {
                made = api ? api_error(403, "немає правильного токена CSRF")
                           : refused_page(403, "Запит відхилено: сторінка застаріла. Оновіть її й спробуйте знову.");
                return;
            }
        }
        const std::string origin = header(ask, "origin");
        if (changes && !origin.empty() && origin != "null" &&
            origin.substr(origin.find("://") == std::string::npos ? 0 : origin.find("://") + 3) != header(ask, "host")) {
            made = refused_page(403, "Запит з іншого сайту відхилено.");
            return;
        }

        if (api) {
            // An API client gets 401 and a challenge, where a browser page is redirected to the
            // login page further down.
            if (!caller.account) {
                made = api_error(401, "потрібен вхід (HTTP basic)");
                made.headers.emplace_back("WWW-Authenticate", "Basic realm=\"jury\", charset=\"UTF-8\"");
                return;
            }
            made = s.api(ask, caller, path);
            return;
        }
        // Stands before the account check because home() itself shows strangers the login page;
        // after it, the redirect to "/" would loop.
        if (path.empty() && !changes) {
            made = s.home(caller);
            return;
        }
        if (path.size() == 1 && path[0] == "login" && changes) {
            made = s.login(ask);
            return;
        }
        // From here on there is an account, which the handlers below rely on. An upload gets text
        // instead of a redirect, since its script would follow the redirect and show the login
        // page as the answer.
        if (!caller.account) {
            made = upload ? refused_page(401, "Ви не ввійшли або сесія закінчилася: оновіть сторінку й увійдіть.")
                          : see_other("/");
            return;
        }
        // Only as a POST, so a mere link cannot sign anyone out and the token check applies.
        if (path.size() == 1 && path[0] == "logout" && changes) {
            made = s.logout(caller);
            return;
        }
        if (upload && changes) {
            made = caller.account->jury ? refused_page(403, "Посилки надсилають учасники.")
                                        : s.upload(ask, caller, path[1]);
            return;
        }
        if (!path.empty() && path[0] == "jury") {
            // Checked once for everything under "jury", before the path is looked at further, so a
            // page added inside this block is covered too.
            if (!caller.account->jury) {
                made = page_reply(403, message_page(s.settings.contest.title, "Ця сторінка лише для журі."));
                return;
            }
            // A POST because it starts a judging run: following a link or reloading with GET does
            // not set one off.
            if (path.size() == 2 && path[1] == "standings" && changes) {
                made = s.standings();
                return;
            }
            if (path.size() == 4 && path[1] == "submissions" && path[3] == "file" && !changes) {
                const std::optional<Submission> found = s.visible_submission(path[2], caller);
                made = found ? s.download(*found)
                             : page_reply(404, message_page(s.settings.contest.title, "Немає такої посилки."));
                return;
            }
        }
        // Also the answer for a known path asked with the wrong method, such as a GET of "logout".
        made = page_reply(404, message_page(s.settings.contest.title, "Немає такої сторінки."));
    }();

    bool has_policy = false;
    for (const auto& [name, value] : made.headers) has_policy = has_policy || name == "Content-Security-Policy";
    // Browsers enforce every policy they receive, so adding the default beside the one from
    // standings() would block that page's inline style and script. The name is compared exactly,
    // so handlers must spell it this way.
    if (!has_policy) made.headers.emplace_back("Content-Security-Policy", page_policy);
    made.headers.emplace_back("X-Content-Type-Options", "nosniff");
    made.headers.emplace_back("X-Frame-Options", "DENY");
    made.headers.emplace_back("Referrer-Policy", "no-referrer");
    // Pages hold CSRF tokens and contestants' files, so browsers are told to keep no copy. These
    // last headers are added without a check, so a handler that set one itself would send it
    // twice.
    made.headers.emplace_back("Cache-Control", "no-store");
    return made;
}
