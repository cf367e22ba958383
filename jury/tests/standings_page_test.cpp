// The standings page: its bytes (valid UTF-8, no control byte, nothing from
// outside the file, every outside text escaped), and the page as a reader
// meets it in headless Chromium: the table in rank order, sorting by a real
// click on a header, names that would run a script running nothing, a
// contest of programs whose protocols show each run and its compile log as
// text, and a print to PDF that gives each protocol its own page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "program_run.h"
#include "standings_fixture.h"
#include "standings_page.h"
#include "visible_text.h"

namespace {

constexpr const char* chromium = "/usr/bin/chromium";
constexpr const char* debian_python = "/usr/bin/python3";
constexpr const char* pdftotext = "/usr/bin/pdftotext";
constexpr const char* pdfinfo = "/usr/bin/pdfinfo";
// A browser's start on a loaded machine can take long; the driver gives up
// after 90 s of its own.
constexpr int browser_time_limit_ms = 120000;

std::string page_of(const ContestResults& results) {
    std::ostringstream page;
    write_standings_page(page, results);
    return page.str();
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool browser_present() { return access(chromium, X_OK) == 0 && access(debian_python, X_OK) == 0; }

// The page in the browser, with the given header clicks, as
// page_in_browser.py reports it; page.pdf and screenshot.png beside it.
nlohmann::json load_in_browser(const std::string& folder, const std::string& page,
                               const std::vector<int>& clicks = {}) {
    write_file(folder, "standings.html", page);
    std::vector<std::string> arguments = {PAGE_IN_BROWSER_SCRIPT, folder + "/standings.html", folder};
    for (int column : clicks) {
        arguments.push_back("--click");
        arguments.push_back(std::to_string(column));
    }
    ProgramRun run = run_without_terminal(debian_python, folder, arguments, browser_time_limit_ms);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error << "\nchromium's log: " << folder << "/chromium.log";
    if (run.exit_code != 0) return nlohmann::json::object();
    return nlohmann::json::parse(run.standard_output);
}

// The table's rows with the fixture's rows picked in the given order.
std::vector<std::vector<std::string>> fixture_rows(const std::vector<int>& order) {
    const auto table = fixture_table();
    std::vector<std::vector<std::string>> rows;
    for (int k : order) rows.push_back(table[static_cast<size_t>(k)]);
    return rows;
}

std::string console_text_shown(const std::string& page, const std::string& first_line) {
    size_t start = page.find("<pre>\n" + first_line);
    if (start == std::string::npos) return "";
    start += 6;
    return page.substr(start, page.find("</pre>", start) - start);
}

// Valid UTF-8 with no control character but the line feed.
void expect_fit_for_page(const std::string& page) {
    for (size_t at = 0; at < page.size();) {
        CodePoint point = decode_utf8_at(page, at);
        ASSERT_TRUE(point.valid) << "not UTF-8 at byte " << at;
        ASSERT_TRUE(point.value >= 0x20 || point.value == '\n') << "control byte " << static_cast<unsigned>(point.value) << " at " << at;
        ASSERT_FALSE(point.value >= 0x7F && point.value <= 0x9F) << "control character at " << at;
        at += point.length;
    }
}

TEST(StandingsPage, IsValidUtf8WithNoControlByteAndNothingFromOutside) {
    ContestResults results = standings_fixture();
    Standing bad_bytes = results.standings.back();
    bad_bytes.contestant = "bad\xff name \x1b[2J\x07";
    bad_bytes.tasks[0].notes = {"note \x01 with \xc0\xaf bytes"};
    constexpr char report_with_controls[] = "nul \0 bell \x07 esc \x1b c1 \xc2\x9b lone lf \n bad \xff end\r\n";
    bad_bytes.tasks[0].console_text = std::string(report_with_controls, sizeof report_with_controls - 1);
    results.standings.push_back(bad_bytes);
    const std::string page = page_of(results);

    expect_fit_for_page(page);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(count_of(page, "<script"), 1u);  // the page's own
    for (const char* outside : {"<link", "<img", "<iframe", "<object", "url(", "http:", "https:", "@import"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // The terminal's escapes for names and notes; U+FFFD for what is unfit in
    // a checker's report.
    EXPECT_NE(page.find("bad\\xff name \\x1b[2J\\x07"), std::string::npos);
    EXPECT_NE(page.find("note \\x01 with \\xc0\\xaf bytes"), std::string::npos);
    EXPECT_EQ(console_text_shown(page, "nul"), "nul � bell � esc � c1 � lone lf � bad � end");
    EXPECT_NE(page.find("Олімпіада &lt;b&gt;&amp;amp;&lt;/b&gt; 2026"), std::string::npos);
    EXPECT_NE(page.find("Євген &quot; onmouseover=&quot;window.pwned=2"), std::string::npos);
}

TEST(StandingsPage, ShowsTheCheckersReportAsATerminalWould) {
    const std::string page = page_of(standings_fixture());
    // Lines end at CR LF; a lone CR goes back to the line's start.
    EXPECT_EQ(console_text_shown(page, "Відповідь"),
              "Відповідь: ab•◘◘XY◙\nAFTore\nescape �[2J here\nЗагальна сума: 0");
    EXPECT_NE(page.find("&lt;b&gt;не&lt;/b&gt; число в рядку 1"), std::string::npos);
    EXPECT_NE(page.find("Програму перевірки не запускали."), std::string::npos);
}

TEST(StandingsPage, MarksProvisionalStandingsAndASkippedReferenceCheck) {
    ContestResults results = standings_fixture();
    results.reference_check_skipped = true;
    std::string page = page_of(results);
    EXPECT_NE(page.find("id=\"provisional\""), std::string::npos);
    EXPECT_NE(page.find("id=\"reference-check-skipped\""), std::string::npos);
    EXPECT_NE(page.find("--skip-reference-check"), std::string::npos);

    results.provisional = false;
    results.reference_check_skipped = false;
    page = page_of(results);
    EXPECT_EQ(page.find("id=\"provisional\""), std::string::npos);
    EXPECT_EQ(page.find("id=\"reference-check-skipped\""), std::string::npos);
}

TEST(StandingsPage, ShowsProgramRunsOnlyForAContestOfProgramsAndCutsAHugeCompileLog) {
    ContestResults results = program_runs_fixture();
    std::string page = page_of(results);
    expect_fit_for_page(page);
    EXPECT_EQ(count_of(page, "<script"), 1u);
    EXPECT_NE(page.find("&lt;script&gt;window.pwned=4&lt;/script&gt; &amp; &lt;img src=x"), std::string::npos);
    EXPECT_EQ(count_of(page, "<p class=run>"), 9u);

    const std::string answers_page = page_of(standings_fixture());
    EXPECT_EQ(answers_page.find("class=run"), std::string::npos);
    EXPECT_EQ(answers_page.find("<details"), std::string::npos);

    // A compile log can be 64 MiB; the page keeps its first 64 KiB, cut
    // between characters, and says where the whole log is.
    std::string huge_log;
    while (huge_log.size() < 3 * 1024 * 1024) huge_log += "sqroot.c:1:1: помилка: «щось» не так\n";
    results.standings[4].tasks[0].run->compile_log = huge_log;
    page = page_of(results);
    expect_fit_for_page(page);
    EXPECT_LT(page.size(), answers_page.size() + 80 * 1024);
    const std::string cut_line = "… журнал обрізано: показано 64 КіБ із " + std::to_string((huge_log.size() + 1023) / 1024) +
                                 " КіБ; увесь журнал є у JSON (--json)</pre>";
    EXPECT_NE(page.find(cut_line), std::string::npos);
}

TEST(StandingsPageInBrowser, ShowsTheTableInRankOrderAndSortsItByClickedHeaders) {
    if (!browser_present()) GTEST_SKIP() << "no " << chromium << " or " << debian_python;
    const std::string folder = make_scratch_folder();
    // Contestant, SQROOT twice (down, then up), the sum, and the place again.
    const nlohmann::json report = load_in_browser(folder, page_of(standings_fixture()), {1, 2, 2, 5, 0});
    ASSERT_TRUE(report.contains("initial"));

    EXPECT_EQ(report["initial"].get<std::vector<std::vector<std::string>>>(), fixture_table());
    const std::vector<std::vector<int>> orders = {
        {3, 4, 1, 5, 2, 0},  // Latin and signs before Cyrillic; ґ after г, є after е, і after и
        {0, 2, 1, 3, 4, 5},  // the best in SQROOT first, "?" last
        {5, 4, 3, 1, 2, 0},
        {0, 1, 2, 5, 3, 4},  // equal sums keep their rank order
        {0, 1, 2, 3, 4, 5},
    };
    ASSERT_EQ(report["after_clicks"].size(), orders.size());
    for (size_t click = 0; click < orders.size(); ++click) {
        EXPECT_EQ(report["after_clicks"][click].get<std::vector<std::vector<std::string>>>(),
                  fixture_rows(orders[click]))
            << "after click " << click + 1;
    }
    EXPECT_TRUE(report["exceptions"].empty()) << report["exceptions"];

    // Each name leads to its own protocol.
    ASSERT_EQ(report["links"].size(), fixture_table().size());
    for (size_t k = 0; k < fixture_table().size(); ++k) {
        EXPECT_EQ(report["links"][k]["target"], "Протокол: " + fixture_table()[k][1]);
    }
    // Contestants with each test's full points; nobody got SQROOT's fourth.
    const std::vector<std::vector<int>> passes = {{5, 3, 3, 0}, {4, 2, 3}, {2}};
    EXPECT_EQ(report["charts"].get<std::vector<std::vector<int>>>(), passes);

    std::filesystem::create_directories(JURY_ARTIFACTS_DIR);
    std::filesystem::copy_file(folder + "/screenshot.png", JURY_ARTIFACTS_DIR "/standings_page.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// The ABC chart counts the checker's verdicts, whatever ABC is worth; a
// protocol says a checker was not run only where it was not, and otherwise
// how it stopped beside what it wrote.
TEST(StandingsPageInBrowser, TheAbcChartCountsAcceptedAnswersAndProtocolsTellTheCheckersStop) {
    if (!browser_present()) GTEST_SKIP() << "no " << chromium << " or " << debian_python;
    ContestResults results = standings_fixture();
    results.abc_points = 0;
    results.tasks[2].maximum = 0;
    for (Standing& standing : results.standings) standing.tasks[2].total = 0;
    ContestantResult& stopped = results.standings[3].tasks[1];  // ran out of time, writing nothing
    stopped.console_text.clear();
    stopped.checker_stop = "перевищено ліміт часу, програму зупинено";
    const nlohmann::json report = load_in_browser(make_scratch_folder(), page_of(results));
    ASSERT_TRUE(report.contains("charts"));
    EXPECT_EQ(report["charts"][2], nlohmann::json::array({2}));

    const nlohmann::json& protocols = report["protocols"];
    ASSERT_EQ(protocols.size(), 6u);
    EXPECT_EQ(protocols[0]["checkers"], nlohmann::json::array());
    EXPECT_EQ(protocols[3]["checkers"],
              nlohmann::json::array({"Програма перевірки: перевищено ліміт часу, програму зупинено. Вона нічого не вивела."}));
    EXPECT_EQ(protocols[4]["checkers"], nlohmann::json::array({"Програму перевірки не запускали."}));
    EXPECT_EQ(protocols[5]["checkers"],
              nlohmann::json::array({"Програма перевірки: програма аварійно завершилася сигналом SIGSEGV. Вона вивела:"}));
}

TEST(StandingsPageInBrowser, NamesThatLookLikeMarkupRunNothing) {
    if (!browser_present()) GTEST_SKIP() << "no " << chromium << " or " << debian_python;
    const ContestResults results = standings_fixture();
    const std::string page = page_of(results);
    const nlohmann::json report = load_in_browser(make_scratch_folder(), page);
    ASSERT_TRUE(report.contains("initial"));
    for (size_t k = 0; k < results.standings.size(); ++k) {
        EXPECT_EQ(report["initial"][k][1], results.standings[k].contestant);
    }
    EXPECT_EQ(report["title"], results.title);
    EXPECT_TRUE(report["pwned"].is_null()) << report["pwned"];
    EXPECT_TRUE(report["dialogs"].empty()) << report["dialogs"];
    EXPECT_TRUE(report["handlers"].empty()) << report["handlers"];
    EXPECT_EQ(report["scripts"], 1);

    // The same check sees a name that does get through as markup.
    std::string broken = page;
    const std::pair<std::string, std::string> unescaped[] = {
        {"&lt;script&gt;document.title=&#39;PWNED&#39;;window.pwned=1&lt;/script&gt;",
         "<script>document.title='PWNED';window.pwned=1</script>"},
        {"&lt;script&gt;alert(1)&lt;/script&gt;", "<script>alert(1)</script>"},
    };
    for (const auto& [escaped, name] : unescaped) {
        ASSERT_NE(broken.find(escaped), std::string::npos) << escaped;
        for (size_t at = broken.find(escaped); at != std::string::npos; at = broken.find(escaped, at)) {
            broken.replace(at, escaped.size(), name);
        }
    }
    const nlohmann::json caught = load_in_browser(make_scratch_folder(), broken);
    EXPECT_EQ(caught["pwned"], "1");
    EXPECT_EQ(caught["title"], "PWNED");
    EXPECT_FALSE(caught["dialogs"].empty());
}

TEST(StandingsPageInBrowser, ShowsEachProgramsRunAndItsCompileLogAsText) {
    if (!browser_present()) GTEST_SKIP() << "no " << chromium << " or " << debian_python;
    const nlohmann::json report = load_in_browser(make_scratch_folder(), page_of(program_runs_fixture()));
    ASSERT_TRUE(report.contains("protocols"));
    EXPECT_TRUE(report["pwned"].is_null()) << report["pwned"];
    EXPECT_TRUE(report["dialogs"].empty()) << report["dialogs"];
    EXPECT_TRUE(report["handlers"].empty()) << report["handlers"];
    EXPECT_EQ(report["scripts"], 1);

    // Per protocol in rank order, each task's run as the page reads.
    const std::vector<std::vector<std::string>> runs = {
        {"sqroot.cpp (C++): відповідь перевірено; ЦП 0.01 с, реальний час 0.03 с, 3.3 МіБ, код завершення 0",
         "Details.PY (Python): відповідь перевірено; ЦП 0.50 с, реальний час 0.61 с, 12.0 МіБ, код завершення 0",
         "abc.pas (Pascal): відповідь перевірено; ЦП 0.00 с, реальний час 0.00 с, 0.6 МіБ, код завершення 0"},
        {"SqRoot (виконуваний файл): перевищено ліміт часу; ЦП 1.00 с, реальний час 1.20 с, 0.6 МіБ, сигнал SIGXCPU",
         "details.c (C): перевищено ліміт пам'яті; ЦП 0.30 с, реальний час 0.40 с, 1024.5 МіБ, код завершення 0",
         "abc.c (C): помилка виконання; ЦП 0.01 с, реальний час 0.02 с, 1.0 МіБ, код завершення 3"},
        {},
        {},
        {"sqroot.c (C): помилка компіляції", "немає програми",
         "abc.py (Python): помилка виконання; ЦП 0.02 с, реальний час 0.03 с, 9.5 МіБ, сигнал SIGSEGV"},
        {},
    };
    const nlohmann::json& protocols = report["protocols"];
    ASSERT_EQ(protocols.size(), runs.size());
    for (size_t rank = 0; rank < runs.size(); ++rank) {
        EXPECT_EQ(protocols[rank]["runs"].get<std::vector<std::string>>(), runs[rank]) << "protocol " << rank + 1;
    }

    // The logs folded away; the hostile one as plain text, its tab as
    // spaces and what cannot be on a page as U+FFFD.
    ASSERT_EQ(protocols[0]["logs"].size(), 1u);
    EXPECT_EQ(protocols[0]["logs"][0]["text"], "abc.pas(3,1) Note: Local variable \"x\" not used\n");
    ASSERT_EQ(protocols[4]["logs"].size(), 1u);
    const nlohmann::json& log = protocols[4]["logs"][0];
    EXPECT_EQ(log["open"], false);
    EXPECT_EQ(log["summary"], "Журнал компіляції");
    EXPECT_EQ(log["text"],
              "sqroot.c: In function ‘main’:\n"
              "sqroot.c:3:5: error: <script>window.pwned=4</script> & <img src=x onerror=window.pwned=5>\n"
              "        x = 1;\uFFFD[31m red\uFFFD nul \uFFFD end\n"
              "over\uFFFDwrite\n"
              "\uFFFD bad byte\n");
    for (size_t rank : {1, 2, 3, 5}) EXPECT_TRUE(protocols[rank]["logs"].empty()) << "protocol " << rank + 1;
}

// The text of one page of the PDF.
std::string pdf_page_text(const std::string& folder, int page) {
    ProgramRun run = run_without_terminal(
        pdftotext, folder, {"-f", std::to_string(page), "-l", std::to_string(page), folder + "/page.pdf", "-"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    return run.standard_output;
}

std::string first_line(const std::string& text) {
    size_t start = text.find_first_not_of(" \n\f");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find('\n', start) - start);
}

TEST(StandingsPageInBrowser, PrintsTheStandingsFirstThenEachProtocolOnANewPage) {
    if (!browser_present()) GTEST_SKIP() << "no " << chromium << " or " << debian_python;
    if (access(pdftotext, X_OK) != 0 || access(pdfinfo, X_OK) != 0) GTEST_SKIP() << "no poppler-utils";
    ContestResults results = standings_fixture();
    // A report long enough to need a second page of its own.
    for (int line = 1; line <= 120; ++line) {
        results.standings[1].tasks[0].console_text += "рядок " + std::to_string(line) + "\r\n";
    }
    const std::string folder = make_scratch_folder();
    const nlohmann::json report = load_in_browser(folder, page_of(results));
    ASSERT_TRUE(report.contains("initial"));

    ProgramRun info = run_without_terminal(pdfinfo, folder, {folder + "/page.pdf"});
    ASSERT_EQ(info.exit_code, 0) << info.standard_error;
    const size_t pages_at = info.standard_output.find("Pages:");
    ASSERT_NE(pages_at, std::string::npos);
    const int pages = std::stoi(info.standard_output.substr(pages_at + 6));
    ASSERT_GE(pages, 1 + static_cast<int>(results.standings.size()) + 1);

    EXPECT_EQ(first_line(pdf_page_text(folder, 1)), results.title);
    // Every protocol's heading opens a page, in rank order; no other page
    // holds one.
    size_t next = 0;
    for (int page = 2; page <= pages; ++page) {
        const std::string text = pdf_page_text(folder, page);
        if (count_of(text, "Протокол: ") == 0) continue;
        EXPECT_EQ(count_of(text, "Протокол: "), 1u) << "page " << page;
        ASSERT_LT(next, results.standings.size()) << "page " << page;
        EXPECT_EQ(first_line(text), "Протокол: " + results.standings[next].contestant) << "page " << page;
        ++next;
    }
    EXPECT_EQ(next, results.standings.size());
}

}  // namespace
