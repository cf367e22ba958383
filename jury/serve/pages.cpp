// The pages' HTML. Outside text (names, file names, the title) goes in
// through shown(), which is the standings page's escaping of the text as the
// terminal table shows it.
#include "pages.h"

#include <ctime>
#include <map>
#include <sstream>

#include "serve_page_resources.h"
#include "standings_page.h"
#include "visible_text.h"

namespace {

// The order matters: visible_text() works on the raw text first, and write_escaped() then makes
// its result fit for HTML. Reversed, visible_text() would be handed entities instead of the name
// itself. The result goes both between tags and inside double-quoted attributes.
std::string shown(std::string_view text) {
    std::ostringstream out;
    write_escaped(out, visible_text(text));
    return std::move(out).str();
}

// Hours are neither padded nor wrapped into days: 3725 gives 1:02:05 and 90000 gives 25:00:00. The
// seconds must not be negative; clock_block() calls this only while the end is still ahead.
std::string duration_text(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// The title is escaped here, so callers pass it raw. body_attributes goes in as it stands,
// directly after "<body", so it must be markup written in the code and must begin with a space, as
// jury_page()'s does.
std::string page_head(const std::string& title, const char* body_attributes = "") {
    return "<!DOCTYPE html>\n<html lang=\"uk\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + shown(title.empty() ? "Олімпіада" : title) + "</title>"
           "<link rel=\"stylesheet\" href=\"/serve.css\"></head><body" + body_attributes + ">\n";
}

// The script stands at the end of the body so that the elements before it are already parsed when
// it runs. Being a plain pointer, this can only be added to something that is already a
// std::string.
const char* const page_foot = "<script src=\"/serve.js\"></script></body></html>\n";

// who is put in as ready HTML, because callers wrap the name in <b>; they must pass the name
// through shown() themselves. Logging out is a POST carrying the CSRF token, so a plain link
// cannot do it.
std::string heading(const std::string& title, const std::string& who, const std::string& csrf_token) {
    return "<header><h1>" + shown(title.empty() ? "Олімпіада" : title) + "</h1><div>" + who +
           " <form class=\"inline\" method=\"post\" action=\"/logout\">"
           "<input type=\"hidden\" name=\"csrf\" value=\"" + shown(csrf_token) + "\">"
           "<button type=\"submit\" id=\"logout\">Вийти</button></form></div></header>\n";
}

// The clock counts in seconds and clock_time() takes milliseconds, hence each * 1000. A start
// without an end, once passed, falls to the last branch, as does a contest with neither.
std::string clock_block(const ContestClock& clock) {
    std::string text = "<p class=\"clock\">Час сервера: <b id=\"server-time\">" + clock_time(clock.now * 1000) + "</b>. ";
    if (clock.start && clock.now < *clock.start) {
        text += "Змагання ще не почалося: початок о " + clock_time(*clock.start * 1000) + ".";
    } else if (clock.end && clock.now >= *clock.end) {
        // The end itself already counts as over: with the end at 1000, now = 1000 lands here and
        // now = 999 still has one second left. So the countdown below is at least 1.
        text += "Змагання закінчилося о " + clock_time(*clock.end * 1000) + ": посилки більше не приймаються.";
    } else if (clock.end) {
        const std::int64_t left = *clock.end - clock.now;
        // data-seconds carries the plain number beside the formatted text, so that a reader of the
        // element need not parse 1:02:05 back into seconds.
        text += "До кінця: <b id=\"time-left\" data-seconds=\"" + std::to_string(left) + "\">" + duration_text(left) +
                "</b>.";
    } else {
        text += "Час змагання не обмежено.";
    }
    return text + "</p>\n";
}

// No notice gives an empty string, so callers add the result unconditionally. The class attribute
// is left open in the first piece and closed inside either branch: a refusal becomes class="notice
// refusal" id="refusal", a receipt class="notice" id="receipt".
std::string notice_block(const std::optional<Notice>& notice) {
    if (!notice) return {};
    return std::string("<p class=\"notice") + (notice->refusal ? " refusal\" id=\"refusal\"" : "\" id=\"receipt\"") +
           " role=\"status\">" + shown(notice->text) + "</p>\n";
}

// Gives the cells without their <tr>, because jury_page() puts a contestant's cell before them and
// a download link after them. The digest is cut to the same 12 digits that receipt_text() shows,
// so the two can be compared by eye.
std::string submission_cells(const Submission& s) {
    return "<td>" + std::to_string(s.number) + "</td><td>" + shown(s.task) + "</td><td>" + clock_time(s.time_ms) +
           "</td><td>" + std::to_string(s.size) + "</td><td class=\"hash\">" + s.sha256.substr(0, 12) + "</td><td>" +
           shown(s.original_name) + "</td>";
}

// One heading for each cell of submission_cells(), in the same order; a column added to one must
// be added to the other.
const char* const submission_headings =
    "<th>№</th><th>Задача</th><th>Час</th><th>Байтів</th><th>SHA-256</th><th>Файл</th>";

}  // namespace

// Milliseconds are cut off, not rounded: 1999 ms shows as second 1. The hour is in the server's
// own time zone.
std::string clock_time(std::int64_t time_ms) {
    const std::time_t seconds = static_cast<std::time_t>(time_ms / 1000);
    std::tm local{};
    // localtime_r() fills our own struct; plain localtime() shares one static buffer, which
    // requests answered on several threads would overwrite for each other.
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// Plain text, not HTML: the task's name goes in unescaped, so a page must pass the result through
// shown(), as notice_block() does with a notice's text.
std::string receipt_text(const Submission& s) {
    return "Прийнято: " + s.task + ", квитанція № " + std::to_string(s.number) + ", час " + clock_time(s.time_ms) +
           ", " + std::to_string(s.size) + " байтів, SHA-256 " + s.sha256.substr(0, 12) + ".";
}

// Writes its own header instead of calling heading(), which would add a logout form and need a
// CSRF token before anyone has logged in.
std::string login_page(const std::string& title, const std::optional<Notice>& notice) {
    return page_head(title) + "<header><h1>" + shown(title.empty() ? "Олімпіада" : title) + "</h1></header>\n" +
           notice_block(notice) +
           "<form method=\"post\" action=\"/login\" id=\"login\">"
           "<label>Логін <input name=\"name\" id=\"name\" autocomplete=\"username\" required></label>"
           "<label>Пароль <input name=\"password\" id=\"password\" type=\"password\" autocomplete=\"current-password\" "
           "required></label><button type=\"submit\">Увійти</button></form>\n" + page_foot;
}

// Each task gets its own upload form, followed by the contestant's submissions. The forms name no
// action or method: the task and the token are in data- attributes for the script, and without
// JavaScript the noscript text explains why nothing can be sent.
std::string contestant_page(const ContestantView& view) {
    std::string page = page_head(view.title) + heading(view.title, "Учасник: <b>" + shown(view.contestant) + "</b>",
                                                       view.csrf_token);
    page += "<div id=\"notice-area\"></div>\n" + clock_block(view.clock);  // the script's receipt or refusal
    page += "<noscript><p class=\"notice refusal\">Щоб надсилати файли, увімкніть у браузері JavaScript.</p></noscript>\n";
    // The page's script sends the chosen file itself to /upload/<task>.
    for (const PageTask& task : view.tasks) {
        page += "<section class=\"task\"><h3>" + shown(task.name) + " — " + shown(task.taken) + "</h3>"
                "<form class=\"upload\" data-task=\"" + shown(task.name) + "\" data-csrf=\"" + shown(view.csrf_token) + "\">"
                "<input type=\"file\" id=\"file-" + shown(task.name) + "\" required> "
                "<button type=\"submit\" id=\"send-" + shown(task.name) + "\">Надіслати</button></form></section>\n";
    }
    page += "<div id=\"mine\"><h2>Мої посилки</h2>\n";
    if (view.submissions.empty()) {
        page += "<p>Ще жодної.</p>\n";
    } else {
        page += "<table id=\"submissions\"><tr>" + std::string(submission_headings) + "</tr>\n";
        // Walked backwards, so the last element of the vector becomes the top row. For the newest
        // to be on top, the caller must give the submissions oldest first.
        for (auto s = view.submissions.rbegin(); s != view.submissions.rend(); ++s) {
            page += "<tr>" + submission_cells(*s) + "</tr>\n";
        }
        page += "</table>\n<p>У журі перевіряється остання посилка кожної задачі.</p>\n";
    }
    page += "</div>\n";
    return page + page_foot;
}

// Two tables from the same submissions: one row for each contestant with their latest time, then a
// row for each submission with a link to its file.
std::string jury_page(const JuryView& view) {
    // The leading space separates the attribute from "<body" in page_head().
    std::string page = page_head(view.title, " data-refresh=\"20\"") +
                       heading(view.title, "Журі: <b>" + shown(view.jury_name) + "</b>", view.csrf_token);
    page += clock_block(view.clock);
    page += "<form method=\"post\" action=\"/jury/standings\"><input type=\"hidden\" name=\"csrf\" value=\"" +
            shown(view.csrf_token) +
            "\"><button type=\"submit\" id=\"standings\">Таблиця місць зараз (jury contest над room/)</button></form>\n";
    std::map<std::string, std::int64_t> last;
    // operator[] starts a new contestant at 0, and max keeps the latest time whatever the order of
    // the submissions: 5000, 9000, 7000 leave 9000.
    for (const Submission& s : view.submissions) last[s.contestant] = std::max(last[s.contestant], s.time_ms);
    page += "<h2>Учасники: остання посилка</h2>\n<table id=\"contestants\"><tr><th>Учасник</th><th>Остання посилка</th></tr>\n";
    // Goes through the contestants and not the map, so that those who have sent nothing still get
    // a row, with a dash. A submission under a name that is not in this list shows only in the
    // lower table.
    for (const std::string& name : view.contestants) {
        const auto found = last.find(name);
        page += "<tr><td>" + shown(name) + "</td><td>" + (found == last.end() ? "—" : clock_time(found->second)) +
                "</td></tr>\n";
    }
    // The empty last heading stands over the column of download links, which submission_headings
    // does not cover.
    page += "</table>\n<h2>Усі посилки, найновіші вгорі</h2>\n<table id=\"submissions\"><tr><th>Учасник</th>" +
            std::string(submission_headings) + "<th></th></tr>\n";
    for (auto s = view.submissions.rbegin(); s != view.submissions.rend(); ++s) {
        page += "<tr><td>" + shown(s->contestant) + "</td>" + submission_cells(*s) + "<td><a href=\"/jury/submissions/" +
                std::to_string(s->number) + "/file\">завантажити</a></td></tr>\n";
    }
    return page + "</table>\n" + page_foot;
}

std::string message_page(const std::string& title, const std::string& text) {
    // The notice is always made as a refusal, so the text gets the refusal's class and id;
    // notice_block() escapes it, and callers pass it raw.
    return page_head(title) + "<header><h1>" + shown(title.empty() ? "Олімпіада" : title) + "</h1></header>\n" +
           notice_block(Notice{true, text}) + "<p><a href=\"/\">На головну сторінку</a></p>\n" + page_foot;
}

std::string_view page_style() { return serve_page_css; }
std::string_view page_script() { return serve_page_js; }
