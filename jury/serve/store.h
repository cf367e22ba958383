// The server's state behind one small interface: accounts, sessions and
// submissions. Nothing outside an implementation of Store speaks SQL; the
// first one keeps everything in SQLite in the contest folder
// (open_sqlite_store), and a server database can take its place later.
//
// A submission is kept durably, in this order, before its receipt exists:
// its bytes under submissions/<contestant>/<task>/<number> through a
// temporary name, fsynced, renamed, the folder fsynced, then its row
// committed. Then the latest of each contestant and task is put into
// room/<contestant>/ by an atomic rename, and the task's other files there
// (a program in another language, the answer file beside a program, or the
// reverse) removed: the room holds what is judged. recover() finishes what a crash
// left: temporary files go, a room copy missing or older is redone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Account {
    std::int64_t id = 0;
    std::string name;       // a contestant's: the folder's name in room/
    std::string full_name;  // may be ""
    bool jury = false;
    std::string password_hash;  // Argon2id, crypto_pwhash_str's form
};

struct Session {
    std::int64_t account_id = 0;
    std::string csrf_token;
    std::int64_t expires = 0;  // seconds since the epoch
};

// What the server keeps of one submission; the receipt is number, time,
// size and the SHA-256.
struct Submission {
    std::int64_t number = 0;
    std::int64_t account_id = 0;
    std::string contestant;
    std::string task;           // sqroot, details, abc
    std::string language;       // "" for an answer file
    std::int64_t time_ms = 0;   // the server's time, milliseconds since the epoch
    std::int64_t size = 0;
    std::string sha256;         // 64 lower-case hex digits
    std::string original_name;  // the name the file had: data only
    std::string room_name;      // its name in room/<contestant>/: SQROOT.SOL, sqroot.cpp, ...
};

// A submission asked for, before it has a number.
struct NewSubmission {
    std::int64_t account_id = 0;
    std::string contestant;
    std::string task;
    std::string language;
    std::string original_name;
    std::string room_name;
    std::string bytes;
};

// A kept submission, or why not: a message in Ukrainian for the contestant
// (the disk full, a write refused); nothing of it is kept then.
struct Kept {
    std::optional<Submission> submission;
    std::string failure;
};

class Store {
public:
    virtual ~Store() = default;

    // Accounts: false when the name is taken.
    virtual bool add_account(const Account& account) = 0;
    virtual bool set_password_hash(const std::string& name, const std::string& password_hash) = 0;
    virtual std::optional<Account> account_named(const std::string& name) = 0;
    virtual std::optional<Account> account_with_id(std::int64_t id) = 0;
    virtual std::vector<Account> accounts() = 0;  // by name

    // Sessions, by the SHA-256 of their token: the token itself is never kept.
    virtual void add_session(const std::string& token_hash, const Session& session) = 0;
    virtual std::optional<Session> session(const std::string& token_hash, std::int64_t now) = 0;
    virtual void remove_session(const std::string& token_hash) = 0;
    virtual void remove_sessions_of(std::int64_t account_id) = 0;

    // The durable order above, then the room copy; safe from many threads.
    virtual Kept keep(NewSubmission submission) = 0;
    // One contestant's submissions (account_id), or everyone's (none), by number.
    virtual std::vector<Submission> submissions(std::optional<std::int64_t> account_id) = 0;
    virtual std::optional<Submission> submission(std::int64_t number) = 0;
    virtual std::optional<std::string> submission_bytes(const Submission& submission) = 0;
    // What a crash left: lines for the jury on what was redone.
    virtual std::vector<std::string> recover() = 0;
};

// The contest folder's jury.sqlite (WAL, synchronous = FULL), made with its
// tables when missing. None, and failure in Ukrainian, when it cannot be
// opened.
std::unique_ptr<Store> open_sqlite_store(const std::filesystem::path& contest_folder, std::string& failure);
