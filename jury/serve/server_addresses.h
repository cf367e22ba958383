// The addresses contestants can open: this machine's IPv4 addresses other
// than the loopback, for the start-up line and the login slips.
#pragma once

#include <string>
#include <vector>

// "http://10.0.0.5:8080/" for each address (https under TLS); the host
// given itself when it is not 0.0.0.0.
std::vector<std::string> openable_addresses(const std::string& host, int port, bool tls);
