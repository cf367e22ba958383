// jury accounts: contestants' and jury's accounts in the contest's store.
// A password is made here, shown once (standard output, --csv, --slips) and
// kept only as its Argon2id hash; nothing shows it again.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "commands.h"
#include "contest_settings.h"
#include "judging.h"
#include "output_file.h"
#include "secrets.h"
#include "server_addresses.h"
#include "standings_page.h"
#include "store.h"
#include "system_reason.h"
#include "visible_text.h"

namespace fs = std::filesystem;

namespace {

void say_error(const std::string& text) { std::cerr << "jury accounts: " << text << '\n'; }

// One account on its way from the request to the output. The password stays empty until
// run_accounts has accepted every name, and is held here as plain text because the terminal, the
// CSV file and the slips need it. For a reset, full_name is replaced by the stored one.
struct Made {
    std::string name;
    std::string full_name;
    std::string password;
};

// A contestant's name is a folder's name in room/, and every account's
// name goes into HTTP basic authentication: valid UTF-8 shown as it is, no
// '/', ':' or leading '.', at most 100 bytes.
std::optional<std::string> name_failure(const std::string& name) {
    // This has to come first, since front() and back() below need at least one character.
    if (name.empty()) return "порожнє ім'я";
    // The limit is in bytes: a Cyrillic letter takes two in UTF-8, so fifty such letters just fit.
    if (name.size() > 100) return "ім'я «" + visible_text(name, 40) + "» довше за 100 байтів";
    // A name passes if making it visible changes nothing. The messages and the output below can
    // therefore print an accepted name as it is.
    if (visible_text(name) != name) return "ім'я «" + visible_text(name, 60) + "» має невидимі чи керівні символи";
    // HTTP basic authentication splits the name from the password at the first colon, so a colon
    // would cut the name short. Without slashes or a leading dot, a name such as ".." cannot lead
    // out of room/.
    if (name.find_first_of("/:") != std::string::npos || name.front() == '.' || name.find(' ') == 0 ||
        name.back() == ' ') {
        return "ім'я «" + name + "» не годиться для теки: без «/», «:», крапки на початку й пропусків по краях";
    }
    return std::nullopt;
}

// A CSV file's rows, quotes as in RFC 4180.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    // The text is read in one pass, with the row being filled always at the back. A row is begun
    // in advance, here and after each line break, so the last one may turn out to have no fields
    // and is removed at the end.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    bool any = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            // Inside quotes a doubled quote stands for one and the second is skipped; a single one
            // closes the quoted part. Commas and line breaks fall to the last branch there and
            // become part of the field.
            if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') field += text[++k];
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(field));
            // A moved-from string has an unspecified value, so it is cleared before the next field
            // is gathered.
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CRLF counts as one line break; otherwise every line of such a file would be followed
            // by an empty row.
            if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
            rows.back().push_back(std::move(field));
            field.clear();
            rows.emplace_back();
        } else {
            field += c;
            any = true;
        }
    }
    // The last line may lack its line break. The second test keeps an empty last field: "a," at
    // the end of the text gives two fields, "a" and "".
    if (!field.empty() || !rows.back().empty()) rows.back().push_back(std::move(field));
    // After a final line break the row begun in advance is still without fields. Dropping it also
    // makes an empty text give no rows at all, which accounts_asked reports as an empty file.
    if (rows.back().empty()) rows.pop_back();
    (void)any;
    return rows;
}

// The counterpart of csv_rows: a field with a comma, quote or line break is wrapped in quotes and
// its quotes are doubled, so a"b becomes "a""b". Other fields are written unchanged.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Gives write_escaped's output as a string, so that it can stand in the middle of a chain of <<.
std::string escaped(std::string_view text) {
    std::ostringstream out;
    write_escaped(out, text);
    return std::move(out).str();
}

// Printable login slips: several on an A4 page, cut lines between them.
std::string slips_page(const std::vector<Made>& made, const std::string& title, const std::string& address) {
    std::ostringstream out;
    // A sheet of 297 mm less two margins of 10 mm leaves 277 mm, which holds five slips of 48 mm.
    // border-box counts the padding and the cut line within those 48 mm, and break-inside keeps a
    // slip from being split between pages.
    out << "<!DOCTYPE html>\n<html lang=\"uk\"><head><meta charset=\"utf-8\"><title>Картки входу</title>\n"
           "<style>body{font-family:sans-serif;margin:0}"
           ".slip{border-bottom:1px dashed #000;padding:6mm 8mm;height:48mm;box-sizing:border-box;"
           "page-break-inside:avoid;break-inside:avoid}"
           ".slip h2{margin:0 0 3mm;font-size:14pt}.slip p{margin:1mm 0;font-size:12pt}"
           ".secret{font-family:monospace;font-size:16pt;letter-spacing:1px}"
           "@page{size:A4;margin:10mm}</style></head><body>\n";
    for (const Made& slip : made) {
        out << "<div class=\"slip\"><h2>" << escaped(title.empty() ? "Олімпіада" : title) << "</h2>"
            << "<p>Адреса: <span class=\"secret\">" << escaped(address) << "</span></p>"
            << "<p>Учасник: " << escaped(slip.full_name.empty() ? slip.name : slip.full_name) << "</p>"
            << "<p>Логін: <span class=\"secret\">" << escaped(slip.name) << "</span></p>"
            << "<p>Пароль: <span class=\"secret\">" << escaped(slip.password) << "</span></p></div>\n";
    }
    out << "</body></html>\n";
    return std::move(out).str();
}

// Each password hashed on a few threads: a hash takes a tenth of a second.
void hash_all(std::vector<Made>& made, std::vector<std::string>& hashes) {
    // The list gets its full length before the threads start; growing it while they write would
    // move the elements under them.
    hashes.assign(made.size(), {});
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int k = 0; k < 4; ++k) {
        workers.emplace_back([&] {
            // next++ hands each index to one thread only, so the threads write to different
            // elements and need no lock. A thread stops at the first index past the end, which
            // also covers an empty list.
            for (size_t at; (at = next++) < made.size();) hashes[at] = password_hash(made[at].password);
        });
    }
    for (std::thread& worker : workers) worker.join();
}

// The accounts asked for: the rows of the CSV file imported, or the names
// given; none, said, when the file cannot be read or has no name column.
std::optional<std::vector<Made>> accounts_asked(const AccountsOptions& options) {
    std::vector<Made> made;
    std::string failure;
    if (options.action == AccountsOptions::Action::import) {
        std::optional<std::string> text = reference_bytes(options.import_file, failure);
        if (!text) {
            say_error(failure);
            return std::nullopt;
        }
        // Some spreadsheet programs put a byte order mark at the start of a CSV file. Left in
        // place, it would become part of the first heading, and "name" would not be found.
        if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
        const std::vector<std::vector<std::string>> rows = csv_rows(*text);
        if (rows.empty()) {
            say_error(shown_path(options.import_file) + ": порожній файл, потрібен стовпець name");
            return std::nullopt;
        }
        // Headings must match exactly, but their order is free and other columns are ignored. A
        // file written by --csv can thus be read here, its password column unused.
        const auto column = [&](const std::string& heading) {
            const auto found = std::find(rows[0].begin(), rows[0].end(), heading);
            return found == rows[0].end() ? -1 : static_cast<int>(found - rows[0].begin());
        };
        const int name_column = column("name");
        const int full_name_column = column("full name");
        if (name_column < 0) {
            say_error(shown_path(options.import_file) + ": немає стовпця name у першому рядку");
            return std::nullopt;
        }
        for (size_t r = 1; r < rows.size(); ++r) {
            // A missing column (-1) or a row shorter than the heading gives an empty cell. An
            // empty name is let through here and refused later by name_failure.
            const auto cell = [&](int c) { return c >= 0 && static_cast<size_t>(c) < rows[r].size() ? rows[r][c] : ""; };
            // A blank line between rows is read as a row with one empty field and is passed over,
            // not taken for an account without a name.
            if (rows[r].size() == 1 && rows[r][0].empty()) continue;
            made.push_back({cell(name_column), cell(full_name_column), {}});
        }
    } else {
        for (const std::string& name : options.names) made.push_back({name, {}, {}});
    }
    return made;
}

// Every name checked before anything is made, so a mistake adds nothing:
// false, said, at the first that cannot be made (or, for reset, changed).
bool names_usable(const std::vector<Made>& made, Store& store, AccountsOptions::Action action) {
    std::vector<std::string> seen;
    for (const Made& account : made) {
        if (std::optional<std::string> why = name_failure(account.name)) {
            say_error(*why);
            return false;
        }
        const bool exists = store.account_named(account.name).has_value();
        // A reset needs an account that exists, while adding and importing need a free name; the
        // message then follows from exists alone.
        if (action == AccountsOptions::Action::reset ? !exists : exists) {
            say_error((exists ? "обліковий запис «" + account.name + "» уже є (новий пароль: jury accounts ТЕКА reset ІМ'Я)"
                              : "немає облікового запису «" + account.name + "»"));
            return false;
        }
        // The store cannot show a name repeated within the same request, because nothing of the
        // request has been written yet.
        if (std::find(seen.begin(), seen.end(), account.name) != seen.end()) {
            say_error("ім'я «" + account.name + "» названо двічі");
            return false;
        }
        seen.push_back(account.name);
        if (visible_text(account.full_name) != account.full_name || account.full_name.size() > 200) {
            say_error("повне ім'я «" + visible_text(account.full_name, 60) + "» має керівні символи або задовге");
            return false;
        }
    }
    return true;
}

// Each account added, with a room folder for a contestant's, or its
// password changed and its sessions ended; false, said, at the first that
// cannot be.
bool store_accounts(std::vector<Made>& made, const std::vector<std::string>& hashes, Store& store,
                    const AccountsOptions& options) {
    for (size_t k = 0; k < made.size(); ++k) {
        if (options.action == AccountsOptions::Action::reset) {
            // The account is looked up again because its id and full name are needed below, and
            // names_usable kept neither.
            const std::optional<Account> account = store.account_named(made[k].name);
            if (!account || !store.set_password_hash(made[k].name, hashes[k])) {
                say_error("не вдалося змінити пароль «" + made[k].name + "»");
                return false;
            }
            // A reset by name brings no full name, so the stored one is filled in for the CSV file
            // and the slips.
            made[k].full_name = account->full_name;
            // Sessions are ended after the new hash is stored, so that one opened with the old
            // password until then is ended too.
            store.remove_sessions_of(account->id);
            continue;
        }
        if (!store.add_account({0, made[k].name, made[k].full_name, options.jury, hashes[k]})) {
            say_error("не вдалося записати обліковий запис «" + made[k].name + "» у базу");
            return false;
        }
        if (!options.jury) {
            const fs::path folder = options.contest_folder / "room" / made[k].name;
            std::error_code error;
            // A folder that is already there is no error, so it is kept with its contents.
            fs::create_directories(folder, error);
            if (error) {
                say_error("не вдалося створити теку " + shown_path(folder) + ": " + system_reason(error.value()));
                return false;
            }
        }
    }
    return true;
}

// The CSV file and the slips page asked for; false, said, when one cannot
// be written.
bool write_account_files(const std::vector<Made>& made, const AccountsOptions& options) {
    if (options.csv_file) {
        std::string text = "name,full name,password\r\n";
        for (const Made& account : made) {
            text += csv_field(account.name) + "," + csv_field(account.full_name) + "," + account.password + "\r\n";
        }
        OutputWrite written = write_output_file(*options.csv_file, text);
        if (!written.written) {
            say_error(written.failure);
            return false;
        }
    }
    if (options.slips_file) {
        std::string failure;
        // Settings that cannot be read do not stop the slips: the failure is not shown, and
        // slips_page puts its general heading in place of the title.
        std::optional<ContestSettings> settings = read_contest_settings(options.contest_folder / "contest.toml", failure);
        const std::string address = options.address ? *options.address : openable_addresses("0.0.0.0", 8080, false)[0];
        OutputWrite written =
            write_output_file(*options.slips_file, slips_page(made, settings ? settings->title : "", address));
        if (!written.written) {
            say_error(written.failure);
            return false;
        }
    }
    return true;
}

}  // namespace

// The order keeps mistakes from changing the store: the folder, libsodium and output paths are
// checked first, then every name, and only then are passwords made and hashed. Accounts are
// written one by one after that, so a failure in store_accounts leaves the earlier ones in place.
int run_accounts(const AccountsOptions& options) {
    const fs::path& contest = options.contest_folder;
    std::error_code error;
    if (!fs::is_directory(contest, error)) {
        say_error("немає теки змагання " + shown_path(contest));
        return exit_cannot_work;
    }
    if (!secrets_ready()) {
        say_error("libsodium не запустилася: немає джерела випадковості");
        return exit_cannot_work;
    }
    // Checked before the store is opened, so that an unsuitable output path is refused while no
    // password has been changed.
    const std::vector<RequestedOutput> requested = {{"--csv", options.csv_file}, {"--slips", options.slips_file}};
    if (std::optional<std::string> failure = requested_outputs_failure(requested, {contest}, "теці змагання")) {
        say_error(*failure);
        return exit_cannot_work;
    }
    std::string failure;
    std::unique_ptr<Store> store = open_sqlite_store(contest, failure);
    if (!store) {
        say_error(failure);
        return exit_cannot_work;
    }

    if (options.action == AccountsOptions::Action::list) {
        for (const Account& account : store->accounts()) {
            std::cout << visible_text(account.name) << '\t' << (account.jury ? "журі" : "учасник") << '\t'
                      << visible_text(account.full_name) << '\n';
        }
        return exit_all_well;
    }

    std::optional<std::vector<Made>> asked = accounts_asked(options);
    if (!asked) return exit_cannot_work;
    // A reference, because the passwords and, for a reset, the full names are filled in place and
    // read by the later steps.
    std::vector<Made>& made = *asked;

    if (!names_usable(made, *store, options.action)) return exit_cannot_work;
    for (Made& account : made) account.password = new_password();
    std::vector<std::string> hashes;
    hash_all(made, hashes);
    // An empty string marks a password that could not be hashed. One such entry stops the whole
    // request before anything is stored.
    if (std::find(hashes.begin(), hashes.end(), std::string()) != hashes.end()) {
        say_error("бракує пам'яті для хешування паролів");
        return exit_cannot_work;
    }
    if (!store_accounts(made, hashes, *store, options)) return exit_cannot_work;

    // Printed after the store has accepted the hashes and before the files are written: if a file
    // then fails, the new passwords have still been shown.
    for (const Made& account : made) std::cout << account.name << '\t' << account.password << '\n';
    if (!write_account_files(made, options)) return exit_cannot_work;
    return exit_all_well;
}
