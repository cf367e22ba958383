// The server's secrets and digests, all from libsodium: generated passwords,
// their Argon2id hashes, session and CSRF tokens, SHA-256 of what is kept.
#pragma once

#include <string>
#include <string_view>

// Made once before any other call: libsodium's own set-up. False when it
// cannot start (no source of randomness).
bool secrets_ready();

// A password of 12 characters from an alphabet without the look-alikes
// 0 O 1 l I (57 characters: over 70 bits).
std::string new_password();

// crypto_pwhash_str with Argon2id and the interactive limits; at most a few
// run at once in the whole process, so that a flood of logins cannot take
// all the memory (each takes 64 MiB). "" when the memory is not there.
std::string password_hash(std::string_view password);
// True when password is the one hashed; an empty hash (an unknown name) takes
// as long as a real one and is never true.
bool password_matches(std::string_view password, const std::string& hash);

// 256 random bits as 64 hex digits.
std::string random_token();
std::string sha256_hex(std::string_view bytes);
// Compared in a time that does not depend on where they differ.
bool same_secret(std::string_view a, std::string_view b);
