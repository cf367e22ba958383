// The store in SQLite: CONTEST/jury.sqlite in WAL mode with synchronous =
// FULL, prepared statements only; one connection writes and another reads
// (each behind its own mutex), so that a commit's fsync never holds up a
// login or a page. Rows of
// submissions that arrive together are committed in one transaction (one
// fsync of the log for all of them) while each file is fsynced by its own
// request's thread.
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "judging.h"
#include "secrets.h"
#include "store.h"
#include "system_reason.h"
#include "visible_text.h"

namespace fs = std::filesystem;

namespace {

// Every start runs this again on the writing connection; IF NOT EXISTS leaves tables already there
// as they are, so a changed column here does not reach an existing database. The name's UNIQUE is
// what makes add_account fail on a duplicate, and submissions.number is given by the store, not by
// SQLite.
const char* const schema =
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, full_name TEXT NOT NULL,"
    " jury INTEGER NOT NULL, password_hash TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sessions ("
    " token_hash TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " csrf_token TEXT NOT NULL, expires INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS submissions ("
    " number INTEGER PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),"
    " contestant TEXT NOT NULL, task TEXT NOT NULL, language TEXT NOT NULL, time_ms INTEGER NOT NULL,"
    " size INTEGER NOT NULL, sha256 TEXT NOT NULL, original_name TEXT NOT NULL, room_name TEXT NOT NULL,"
    " kept_at TEXT NOT NULL);";

// One prepared statement, finalized when it goes.
class Statement {
public:
    // When preparing fails the pointer stays null: step() then answers SQLITE_ERROR without
    // calling SQLite, and finalizing null does nothing, so callers learn of a bad statement from
    // step() or run() and need no check of their own here.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same sqlite3_stmt twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read by text() and number() count from 0.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go before the statement
    // is stepped. Returning the statement lets the binds be chained.
    Statement& bind(int at, const std::string& text) {
        sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int at, std::int64_t number) {
        sqlite3_bind_int64(statement_, at, number);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return statement_ == nullptr ? SQLITE_ERROR : sqlite3_step(statement_); }
    // For statements that yield no rows: one that returned a row would count as failed here.
    bool run() { return step() == SQLITE_DONE; }
    // The pointer from SQLite holds only until the next step or finalize, so the text is copied
    // out. The length is asked after the text, and the copy goes by it rather than by a
    // terminating zero; NULL becomes an empty string.
    std::string text(int column) {
        const unsigned char* value = sqlite3_column_text(statement_, column);
        return value == nullptr ? std::string()
                                : std::string(reinterpret_cast<const char*>(value),
                                              static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
    }
    std::int64_t number(int column) { return sqlite3_column_int64(statement_, column); }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// The order here is a contract with two other places: submission_row reads these columns as 0 to
// 9, and insert_rows binds them as 1 to 10 with kept_at as the eleventh. A column added or moved
// has to change in all three.
const char* const submission_columns =
    "number, account_id, contestant, task, language, time_ms, size, sha256, original_name, room_name";

Submission submission_row(Statement& row) {
    Submission s;
    s.number = row.number(0);
    s.account_id = row.number(1);
    s.contestant = row.text(2);
    s.task = row.text(3);
    s.language = row.text(4);
    s.time_ms = row.number(5);
    s.size = row.number(6);
    s.sha256 = row.text(7);
    s.original_name = row.text(8);
    s.room_name = row.text(9);
    return s;
}

// Reads by position, so each query that ends here must select id, name, full_name, jury,
// password_hash in that order.
Account account_row(Statement& row) {
    return {row.number(0), row.text(1), row.text(2), row.number(3) != 0, row.text(4)};
}

// Returns 0 or the errno. It is taken before close, which may overwrite errno.
int fsync_path(const fs::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) return errno;
    const int error = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

// On Linux fsyncing a file does not make its name durable; the folder holding the entry needs its
// own fsync, after a rename or a mkdir alike.
int fsync_folder(const fs::path& folder) { return fsync_path(folder, O_RDONLY | O_DIRECTORY); }

// The folder and those above it up to base made, each new one's entry
// fsynced in its parent.
int make_folders(const fs::path& base, const fs::path& relative) {
    // For submissions/ann/sum this makes submissions, then submissions/ann, then
    // submissions/ann/sum, fsyncing the parent of each one it made. Base itself must already
    // exist. A folder already there (EEXIST) is passed over, so repeated calls are cheap.
    fs::path folder = base;
    for (const fs::path& part : relative) {
        const fs::path parent = folder;
        folder /= part;
        if (::mkdir(folder.c_str(), 0700) == 0) {
            if (int error = fsync_folder(parent)) return error;
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

// The whole of bytes in a new file at path, fsynced when asked: 0 or the error.
int write_file(const fs::path& path, std::string_view bytes, mode_t mode, bool synced) {
    // O_EXCL refuses a name already taken, and that return comes before the unlink below, so a
    // file that this call did not create is left alone.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0) return errno;
    size_t written = 0;
    int error = 0;
    // A write may take only part: of 100 bytes it may accept 60, and the next turn then offers the
    // remaining 40 from offset 60. An interrupted call is simply tried again.
    while (written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (error == 0 && synced && ::fsync(descriptor) != 0) error = errno;
    // Closing can report a write error too, but the first error is the one kept. On any failure
    // the partial file is removed, so the caller has nothing to clean up.
    if (::close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0) ::unlink(path.c_str());
    return error;
}

// A refusal the contestant reads: the disk full said as such.
std::string keeping_failure(int error) {
    if (error == ENOSPC || error == EDQUOT) return "на сервері закінчилося місце на диску; файл не збережено, скажіть журі";
    return "сервер не зміг зберегти файл (" + system_reason(error) + "); файл не збережено, скажіть журі";
}

// The store's own temporary names: hidden, with ".tmp-" and the number.
bool is_temporary(const std::string& name) { return name.starts_with('.') && name.find(".tmp-") != std::string::npos; }

// The room holds one file per task, the latest submission's: a program in
// another language, or an answer file where a program was (or the reverse),
// would leave jury contest two to choose from. These are the names a task's
// file may have there.
std::vector<std::string> room_names_of_task(const std::string& task_name) {
    // A task named sum gives sum.cpp, sum.c, sum.pas and sum.py, and the answer file's name as
    // well when task_named knows the task.
    std::vector<std::string> names;
    for (const char* extension : {".cpp", ".c", ".pas", ".py"}) names.push_back(task_name + extension);
    if (const std::optional<Task> task = task_named(task_name)) names.emplace_back(task_files(*task).answer_file);
    return names;
}

// The task's other files in room/<contestant>/, once the latest is in place.
void remove_others_in_room(const fs::path& folder, const Submission& s) {
    // Called only after the new file has its final name, so the contestant is not left without a
    // file in between. With room_name sum.py the loop unlinks sum.cpp, sum.c, sum.pas and the
    // answer file; names that do not exist fail harmlessly.
    for (const std::string& other : room_names_of_task(s.task)) {
        if (other != s.room_name) ::unlink((folder / other).c_str());
    }
}

// Methods that change the database lock db_mutex_ and use db_; queries lock reader_mutex_ and use
// reader_. In each, the lock is declared before the Statement, so the statement is finalized
// before the mutex is released.
class SqliteStore final : public Store {
public:
    SqliteStore(sqlite3* db, sqlite3* reader, fs::path contest) : db_(db), reader_(reader), contest_(std::move(contest)) {
        // On an empty table MAX gives NULL, which COALESCE turns into 0, so the first submission
        // is number 1.
        Statement last(db_, "SELECT COALESCE(MAX(number), 0) FROM submissions");
        if (last.step() == SQLITE_ROW) next_number_ = last.number(0) + 1;
    }
    // SQLite refuses to close a connection that still has statements; each Statement is local to a
    // method, so none is left once no method is running.
    ~SqliteStore() override {
        sqlite3_close(reader_);
        sqlite3_close(db_);
    }

    bool add_account(const Account& account) override {
        std::lock_guard lock(db_mutex_);
        // The id in the account passed in is not used: SQLite assigns one. A name already taken
        // breaks the UNIQUE rule and the result is false.
        Statement add(db_, "INSERT INTO accounts (name, full_name, jury, password_hash) VALUES (?, ?, ?, ?)");
        return add.bind(1, account.name).bind(2, account.full_name).bind(3, std::int64_t{account.jury})
            .bind(4, account.password_hash).run();
    }

    bool set_password_hash(const std::string& name, const std::string& hash) override {
        std::lock_guard lock(db_mutex_);
        Statement set(db_, "UPDATE accounts SET password_hash = ? WHERE name = ?");
        // An UPDATE that matches no row still ends in SQLITE_DONE, so the count of changed rows is
        // what tells an unknown name. It is read under the same lock, before another write on db_
        // can replace it.
        return set.bind(1, hash).bind(2, name).run() && sqlite3_changes(db_) == 1;
    }

    std::optional<Account> account_named(const std::string& name) override {
        std::lock_guard lock(reader_mutex_);
        Statement find(reader_, "SELECT id, name, full_name, jury, password_hash FROM accounts WHERE name = ?");
        find.bind(1, name);
        if (find.step() != SQLITE_ROW) return std::nullopt;
        return account_row(find);
    }

    std::optional<Account> account_with_id(std::int64_t id) override {
        std::lock_guard lock(reader_mutex_);
        Statement find(reader_, "SELECT id, name, full_name, jury, password_hash FROM accounts WHERE id = ?");
        find.bind(1, id);
        if (find.step() != SQLITE_ROW) return std::nullopt;
        return account_row(find);
    }

    std::vector<Account> accounts() override {
        std::lock_guard lock(reader_mutex_);
        Statement all(reader_, "SELECT id, name, full_name, jury, password_hash FROM accounts ORDER BY name");
        std::vector<Account> found;
        while (all.step() == SQLITE_ROW) found.push_back(account_row(all));
        return found;
    }

    void add_session(const std::string& token_hash, const Session& session) override {
        std::lock_guard lock(db_mutex_);
        // Sessions long expired go as new ones come.
        Statement(db_, "DELETE FROM sessions WHERE expires <= ?").bind(1, std::int64_t{std::time(nullptr)}).run();
        Statement add(db_, "INSERT INTO sessions (token_hash, account_id, csrf_token, expires) VALUES (?, ?, ?, ?)");
        add.bind(1, token_hash).bind(2, session.account_id).bind(3, session.csrf_token).bind(4, session.expires).run();
    }

    std::optional<Session> session(const std::string& token_hash, std::int64_t now) override {
        std::lock_guard lock(reader_mutex_);
        // The bound matches the cleanup in add_session: a session with expires 1000 is found at
        // 999 and no longer at 1000, whether or not its row has been deleted yet.
        Statement find(reader_, "SELECT account_id, csrf_token, expires FROM sessions WHERE token_hash = ? AND expires > ?");
        find.bind(1, token_hash).bind(2, now);
        if (find.step() != SQLITE_ROW) return std::nullopt;
        return Session{find.number(0), find.text(1), find.number(2)};
    }

    void remove_session(const std::string& token_hash) override {
        std::lock_guard lock(db_mutex_);
        Statement(db_, "DELETE FROM sessions WHERE token_hash = ?").bind(1, token_hash).run();
    }

    void remove_sessions_of(std::int64_t account_id) override {
        std::lock_guard lock(db_mutex_);
        Statement(db_, "DELETE FROM sessions WHERE account_id = ?").bind(1, account_id).run();
    }

    // The order carries the promise behind a receipt: the file is written and fsynced under a
    // temporary name, renamed, its folder fsynced, and only then is the row committed. A committed
    // row thus has its file on disk, while a crash earlier leaves just a file without a row, which
    // recover() removes. The room copy comes last and its failure does not undo the submission.
    Kept keep(NewSubmission asked) override {
        Submission kept;
        {
            std::lock_guard lock(number_mutex_);
            // The number is taken before any writing, so a failed submission leaves a gap.
            // Parallel requests get different numbers and so never share a temporary or a final
            // name.
            kept.number = next_number_++;
        }
        kept.account_id = asked.account_id;
        kept.contestant = asked.contestant;
        kept.task = asked.task;
        kept.language = asked.language;
        kept.size = static_cast<std::int64_t>(asked.bytes.size());
        kept.sha256 = sha256_hex(asked.bytes);
        kept.original_name = asked.original_name;
        kept.room_name = asked.room_name;

        const fs::path relative_folder = fs::path("submissions") / kept.contestant / kept.task;
        const fs::path folder = contest_ / relative_folder;
        const std::string number = std::to_string(kept.number);
        const fs::path temporary = folder / (".tmp-" + number);
        const fs::path final_path = folder / number;
        if (int error = make_folders(contest_, relative_folder)) return {std::nullopt, keeping_failure(error)};
        if (int error = write_file(temporary, asked.bytes, 0600, true)) return {std::nullopt, keeping_failure(error)};
        if (::rename(temporary.c_str(), final_path.c_str()) != 0) {
            // Saved before the unlink, which may change errno.
            const int error = errno;
            ::unlink(temporary.c_str());
            return {std::nullopt, keeping_failure(error)};
        }
        if (int error = fsync_folder(folder)) {
            ::unlink(final_path.c_str());
            return {std::nullopt, keeping_failure(error)};
        }
        // The time is taken once the file is durable, so it need not follow the numbers: number 5
        // with a slow write can carry a later time than number 6. What counts as latest goes by
        // number.
        kept.time_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
        // kept_at is relative to the contest folder, such as submissions/ann/sum/7. The row lives
        // on this stack while other threads may hold a pointer to it; commit() does not return
        // until its batch is finished.
        PendingRow row{kept, (relative_folder / number).string()};
        if (!commit(row)) {
            ::unlink(final_path.c_str());
            fsync_folder(folder);
            return {std::nullopt, keeping_failure(row.error)};
        }
        place_in_room(kept, asked.bytes);
        return {kept, {}};
    }

    std::vector<Submission> submissions(std::optional<std::int64_t> account_id) override {
        std::lock_guard lock(reader_mutex_);
        // No account given means everybody's submissions, and the parameter is bound only when the
        // WHERE is there. recover() relies on the ascending order by number.
        const std::string sql = std::string("SELECT ") + submission_columns + " FROM submissions" +
                                (account_id ? " WHERE account_id = ?" : "") + " ORDER BY number";
        Statement all(reader_, sql.c_str());
        if (account_id) all.bind(1, *account_id);
        std::vector<Submission> found;
        while (all.step() == SQLITE_ROW) found.push_back(submission_row(all));
        return found;
    }

    std::optional<Submission> submission(std::int64_t number) override {
        std::lock_guard lock(reader_mutex_);
        const std::string sql = std::string("SELECT ") + submission_columns + " FROM submissions WHERE number = ?";
        Statement find(reader_, sql.c_str());
        find.bind(1, number);
        if (find.step() != SQLITE_ROW) return std::nullopt;
        return submission_row(find);
    }

    std::optional<std::string> submission_bytes(const Submission& submission) override {
        std::string failure;
        return reference_bytes(kept_path(submission), failure);
    }

    // Works in passes: leftover temporary files go first, then kept files without a row, then each
    // contestant's latest submission per task is compared with the room and copied again if it
    // differs. The returned lines say what was done or could not be mended.
    std::vector<std::string> recover() override {
        std::vector<std::string> said;
        std::error_code error;
        // Temporary files of writes a crash cut short; a whole file whose
        // row never committed got no receipt and goes too.
        for (const fs::path& base : {contest_ / "submissions", contest_ / "room"}) {
            // A new contest has neither folder yet, which is no error.
            if (!fs::is_directory(base, error)) continue;
            for (fs::recursive_directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
                const std::string name = entry->path().filename().string();
                // Fits both kinds of temporary name: .tmp-7 from keep() and .sum.cpp.tmp-7 from
                // place_in_room().
                if (entry->is_regular_file(error) && is_temporary(name)) {
                    fs::remove(entry->path(), error);
                    said.push_back("прибрано незавершений запис " + shown_path(entry->path()));
                }
            }
        }
        std::map<std::pair<std::string, std::string>, Submission> latest;
        // Rows come in ascending number, so each later one overwrites the earlier and the highest
        // number per contestant and task remains.
        for (const Submission& s : submissions(std::nullopt)) latest[{s.contestant, s.task}] = s;
        std::int64_t largest = 0;
        for (const Submission& s : submissions(std::nullopt)) largest = std::max(largest, s.number);
        const fs::path kept_root = contest_ / "submissions";
        if (fs::is_directory(kept_root, error)) {
            for (fs::recursive_directory_iterator entry(kept_root, error), end; !error && entry != end;
                 entry.increment(error)) {
                // Depth counts from 0 at the contestant's folder: in submissions/ann/sum/7, ann is
                // 0, sum is 1 and the file 7 is 2. Files at other depths, or with names that are
                // not all digits, are left alone.
                if (!entry->is_regular_file(error) || entry.depth() != 2) continue;
                const std::string name = entry->path().filename().string();
                if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
                // A number above the largest in the table cannot have a row, so it needs no query.
                if (std::stoll(name) <= largest && submission(std::stoll(name))) continue;
                fs::remove(entry->path(), error);
                said.push_back("прибрано файл без квитанції " + shown_path(entry->path()));
            }
        }
        for (const auto& [key, s] : latest) {
            std::string failure;
            const std::optional<std::string> in_room =
                reference_bytes(contest_ / "room" / s.contestant / s.room_name, failure);
            // The content is compared, not the date or size, so a copy that is missing, cut short
            // or from an older submission is replaced alike.
            if (in_room && sha256_hex(*in_room) == s.sha256) {
                remove_others_in_room(contest_ / "room" / s.contestant, s);  // a crash may have come between
                // Seeds the memory that place_in_room checks, which starts empty with each run.
                placed_[key] = s.number;
                continue;
            }
            const std::optional<std::string> bytes = submission_bytes(s);
            // The kept file must still match the hash in its row before it is copied; otherwise
            // the room is left as it is and the mismatch is only reported.
            if (!bytes || sha256_hex(*bytes) != s.sha256) {
                said.push_back("не знайдено цілим збережений файл " + shown_path(kept_path(s)));
                continue;
            }
            place_in_room(s, *bytes);
            said.push_back("знову покладено в room/ посилку " + std::to_string(s.number) + " (" +
                           visible_text(s.contestant, 80) + ", " + s.task + ")");
        }
        {
            std::lock_guard lock(number_mutex_);
            next_number_ = std::max(next_number_, largest + 1);
        }
        return said;
    }

private:
    // One waiting request's row and its outcome. The fields after kept_at are written by whichever
    // thread commits the batch, under commit_mutex_, and read by the waiting thread under the same
    // mutex.
    struct PendingRow {
        Submission submission;
        std::string kept_at;
        bool done = false;
        bool committed = false;
        int error = EIO;
    };

    fs::path kept_path(const Submission& s) const {
        return contest_ / "submissions" / s.contestant / s.task / std::to_string(s.number);
    }

    // The row committed with whatever others wait at the same moment: the
    // first to come commits them all in one transaction, the rest wait.
    bool commit(PendingRow& row) {
        std::unique_lock lock(commit_mutex_);
        pending_.push_back(&row);
        while (!row.done) {
            // If A is committing when B and C arrive, both wait. When A finishes, whichever wakes
            // first, say B, takes both rows in one transaction, and C then finds its row done and
            // leaves. The loop also covers spurious wakeups.
            if (committing_) {
                committed_.wait(lock);
                continue;
            }
            committing_ = true;
            std::vector<PendingRow*> batch;
            // The thread's own row is in this batch: had another taken it, committing_ would still
            // be true or the row done.
            batch.swap(pending_);
            // Released during the transaction so that new rows can queue up meanwhile; committing_
            // keeps a second thread from starting its own batch.
            lock.unlock();
            const int error = insert_rows(batch);
            lock.lock();
            for (PendingRow* done : batch) {
                // The batch shares one outcome: if one insert fails, the whole transaction is
                // rolled back and every request in it is told so. The pointers are not used after
                // this loop, since their owners may return once the lock is free.
                done->done = true;
                done->committed = error == 0;
                done->error = error;
            }
            committing_ = false;
            committed_.notify_all();
        }
        return row.committed;
    }

    // 0, or the error number the failure stands for (ENOSPC for a full disk).
    int insert_rows(const std::vector<PendingRow*>& rows) {
        // Held from BEGIN to COMMIT, because db_ is shared: a session or account write slipping in
        // between would become part of this transaction and vanish with a rollback.
        std::lock_guard lock(db_mutex_);
        auto failed = [&] {
            // Read before the ROLLBACK, which would replace the connection's error code. A full
            // database becomes ENOSPC, so keeping_failure can tell the contestant that the disk is
            // full.
            const int code = sqlite3_errcode(db_);
            Statement(db_, "ROLLBACK").run();
            return code == SQLITE_FULL ? ENOSPC : EIO;
        };
        // IMMEDIATE takes the write lock at once, so waiting for another process happens here, up
        // to the busy timeout, rather than in the middle of the inserts.
        if (!Statement(db_, "BEGIN IMMEDIATE").run()) return failed();
        const std::string sql = std::string("INSERT INTO submissions (") + submission_columns +
                                ", kept_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        for (const PendingRow* row : rows) {
            const Submission& s = row->submission;
            Statement add(db_, sql.c_str());
            add.bind(1, s.number).bind(2, s.account_id).bind(3, s.contestant).bind(4, s.task).bind(5, s.language)
                .bind(6, s.time_ms).bind(7, s.size).bind(8, s.sha256).bind(9, s.original_name).bind(10, s.room_name)
                .bind(11, row->kept_at);
            if (!add.run()) return failed();
        }
        if (!Statement(db_, "COMMIT").run()) return failed();
        return 0;
    }

    // The latest submission of its contestant and task in room/, by an
    // atomic rename; an older one arriving late never replaces a newer.
    // Not fsynced: the kept submission is, and recover() at the next start
    // redoes a room copy that a crash left missing, older or cut short, as
    // it mends a failure here (which is said).
    void place_in_room(const Submission& s, std::string_view bytes) {
        std::lock_guard lock(room_mutex_);
        // A key not seen yet starts at 0, below any number given out. If 6 gets here before 5,
        // placed is 6 and the call for 5 returns at once. The value moves only after success, so a
        // failed copy does not pass for a placed one.
        std::int64_t& placed = placed_[{s.contestant, s.task}];
        if (placed >= s.number) return;
        const fs::path folder = contest_ / "room" / s.contestant;
        // In the same folder as the target, because a rename is atomic only within one file
        // system; a reader sees the old file or the new one, not a part.
        const fs::path temporary = folder / ("." + s.room_name + ".tmp-" + std::to_string(s.number));
        int error = make_folders(contest_, fs::path("room") / s.contestant);
        if (error == 0) error = write_file(temporary, bytes, 0644, false);  // as a file copied in by hand
        if (error == 0 && ::rename(temporary.c_str(), (folder / s.room_name).c_str()) != 0) {
            error = errno;
            ::unlink(temporary.c_str());
        }
        if (error == 0) remove_others_in_room(folder, s);
        if (error != 0) {
            std::fprintf(stderr, "jury serve: посилку %lld не покладено в %s: %s\n", static_cast<long long>(s.number),
                         shown_path(folder).c_str(), system_reason(error).c_str());
            return;
        }
        placed = s.number;
    }

    sqlite3* db_;
    sqlite3* reader_;
    fs::path contest_;
    std::mutex db_mutex_;
    std::mutex reader_mutex_;
    std::mutex number_mutex_;
    std::int64_t next_number_ = 1;
    // Guards pending_, committing_ and the outcome fields of the queued rows. It is not held while
    // db_mutex_ is being taken, so the two cannot block each other.
    std::mutex commit_mutex_;
    std::condition_variable committed_;
    std::vector<PendingRow*> pending_;
    bool committing_ = false;
    std::mutex room_mutex_;
    std::map<std::pair<std::string, std::string>, std::int64_t> placed_;
};

}  // namespace

// Returns null and fills failure when either connection cannot be made ready. On success the store
// owns both connections and closes them. It does not call recover(); that is left to the caller.
std::unique_ptr<Store> open_sqlite_store(const fs::path& contest_folder, std::string& failure) {
    const fs::path file = contest_folder / "jury.sqlite";
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                              SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    // SQLite may hand back a connection even when opening failed, and it still has to be closed;
    // closing null does nothing. The message is already copied into what, as SQLite's own text
    // would not outlive the connection.
    auto fail = [&](const std::string& what) {
        failure = "не вдалося відкрити базу " + shown_path(file) + ": " + what;
        sqlite3_close(db);
        return nullptr;
    };
    if (opened != SQLITE_OK) return fail(db != nullptr ? sqlite3_errmsg(db) : "бракує пам'яті");
    ::chmod(file.c_str(), 0600);
    // In milliseconds: a lock held by another connection is waited for up to 10 seconds before
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    char* message = nullptr;
    // WAL lets the reader go on while a commit is under way, and the mode is stored in the
    // database file, so the second connection finds it set. synchronous and foreign_keys belong to
    // one connection, and this is the one that writes.
    const std::string setup = std::string("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                                          "PRAGMA foreign_keys = ON; PRAGMA secure_delete = ON;") + schema;
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string why = message != nullptr ? message : "невідома помилка";
        sqlite3_free(message);
        return fail(why);
    }
    sqlite3* reader = nullptr;
    // Opened only after the setup above, so the file and its tables exist and SQLITE_OPEN_CREATE
    // is not needed.
    if (sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(reader);
        return fail("не вдалося відкрити другий зв'язок із базою");
    }
    sqlite3_busy_timeout(reader, 10000);
    return std::make_unique<SqliteStore>(db, reader, contest_folder);
}
