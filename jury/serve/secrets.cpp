// libsodium behind the few calls the server makes.
#include "secrets.h"

#include <condition_variable>
#include <mutex>
#include <sodium.h>

namespace {

constexpr std::string_view password_alphabet = "23456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int password_length = 12;
// With the 64 MiB that each run takes, four at once need at most 256 MiB; further callers wait in
// HashSlots::take().
constexpr int hashes_at_once = 4;

// The few Argon2id runs allowed at once.
class HashSlots {
public:
    void take() {
        std::unique_lock lock(mutex_);
        // The condition is checked again after each wake-up, so a spurious one, or a slot already
        // taken by another thread, only sends the caller back to waiting.
        freed_.wait(lock, [&] { return free_ > 0; });
        --free_;
    }
    void give() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        // Notified after the mutex is released, so that the woken thread does not run straight
        // into a lock still held here.
        freed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_ = hashes_at_once;
};
HashSlots hash_slots;

// Holds a slot for the length of a scope, so an early return or an exception gives it back too.
// Copying is forbidden because each copy's destructor would give back a slot that was never taken.
struct SlotHeld {
    SlotHeld() { hash_slots.take(); }
    ~SlotHeld() { hash_slots.give(); }
    SlotHeld(const SlotHeld&) = delete;
    SlotHeld& operator=(const SlotHeld&) = delete;
};

std::string hex(const unsigned char* bytes, size_t size) {
    // sodium_bin2hex() also writes a closing zero byte, so 32 bytes need 65 characters; the zero
    // is then dropped, leaving 64.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

// A hash of no password anyone knows, checked against when the name is
// unknown so that the answer takes as long.
const std::string& stand_in_hash() {
    // Made once, at the first unknown name; threads arriving meanwhile wait for it. It needs
    // secrets_ready() to have been called.
    static const std::string hash = password_hash(random_token());
    return hash;
}

}  // namespace

// sodium_init() returns 0 the first time and 1 when it is already set up; only -1 is a failure.
bool secrets_ready() { return sodium_init() >= 0; }

std::string new_password() {
    std::string password;
    for (int k = 0; k < password_length; ++k) {
        // randombytes_uniform() picks each character with equal chance, which a remainder of a
        // random number by 57 would not.
        password += password_alphabet[randombytes_uniform(static_cast<std::uint32_t>(password_alphabet.size()))];
    }
    return password;
}

std::string password_hash(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    SlotHeld slot;
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return hash;
}

bool password_matches(std::string_view password, const std::string& hash) {
    const bool known = !hash.empty();
    const std::string& checked = known ? hash : stand_in_hash();
    SlotHeld slot;
    const bool matches = crypto_pwhash_str_verify(checked.c_str(), password.data(), password.size()) == 0;
    // known is looked at only after the verification has run, so an unknown name does not return
    // early.
    return known && matches;
}

std::string random_token() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hex(digest, sizeof digest);
}

bool same_secret(std::string_view a, std::string_view b) {
    // sodium_memcmp() takes one length for both sides, so the sizes must be compared first;
    // unequal sizes return at once.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
