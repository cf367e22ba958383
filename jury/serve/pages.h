// The server's pages in Ukrainian: plain HTML forms (an upload is sent by
// the page's script, the file itself as the request's body), their style and
// script served as files of their own (so the Content-Security-Policy
// forbids inline script), every outside text put in through the standings
// page's escaping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store.h"

// The contest's clock as a page shows it.
struct ContestClock {
    std::int64_t now = 0;                // seconds since the epoch
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
};

// A message at the top of a page: a receipt, or why something was refused.
struct Notice {
    bool refusal = false;
    std::string text;
};

struct PageTask {
    std::string name;       // sqroot
    std::string taken;      // what the task takes: "файл відповіді SQROOT.SOL", a program, or either
};

struct ContestantView {
    std::string title;
    std::string contestant;
    std::string csrf_token;
    ContestClock clock;
    std::vector<PageTask> tasks;
    std::vector<Submission> submissions;
};

struct JuryView {
    std::string title;
    std::string jury_name;
    std::string csrf_token;
    ContestClock clock;
    std::vector<std::string> contestants;  // every contestant, by name
    std::vector<Submission> submissions;
};

std::string login_page(const std::string& title, const std::optional<Notice>& notice);
std::string contestant_page(const ContestantView& view);
std::string jury_page(const JuryView& view);
// A page of one message, for refusals outside the forms.
std::string message_page(const std::string& title, const std::string& text);

// The texts of a receipt: the server's local time of day, and the first 12
// hex digits of the SHA-256 that a contestant writes down.
std::string clock_time(std::int64_t time_ms);
std::string receipt_text(const Submission& submission);

// The page's style sheet and script, served at /serve.css and /serve.js.
std::string_view page_style();
std::string_view page_script();
