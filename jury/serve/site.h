// What the server answers, apart from HTTP itself: every request, once the
// HTTP library has read it within its limits, comes to Site::answer, which
// finds the caller (a session's cookie or HTTP basic authentication), checks
// the route's access and, for a page's request that changes anything, its
// CSRF token, all in one place, before any handler runs. Every answer
// carries the security headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "contest_settings.h"
#include "store.h"
#include "tasks.h"

struct HttpAsk {
    std::string method;  // GET, POST, ...
    std::string target;  // the path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string peer;    // the client's address
};

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct SiteSettings {
    std::filesystem::path contest_folder;
    std::string contest_id;
    ContestSettings contest;
    std::vector<Task> tasks;           // those with a folder in the contest
    std::uintmax_t max_answer_size = 64u << 20;
    long session_seconds = 12 * 3600;
    bool tls = false;
    std::filesystem::path jury_program;  // this jury, for the standings
};

// A program is at most this big, whatever --max-size says.
inline constexpr std::uintmax_t largest_program_size = 64 * 1024;

class Site {
public:
    Site(SiteSettings settings, Store& store);
    ~Site();
    HttpReply answer(const HttpAsk& ask);
    // The server stops: a standings judging under way is ended.
    void stop();
    // The largest body any request may have.
    std::uintmax_t body_limit() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
