// getifaddrs behind openable_addresses.
#include "server_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

std::vector<std::string> openable_addresses(const std::string& host, int port, bool tls) {
    // Built by appending, which GCC's warnings about concatenation leave alone.
    const auto address_of = [&](const std::string& shown_host) {
        std::string address = tls ? "https://" : "http://";
        address.append(shown_host).append(":").append(std::to_string(port)).append("/");
        return address;
    };
    if (host != "0.0.0.0") return {address_of(host)};
    std::vector<std::string> found;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* at = interfaces; at != nullptr; at = at->ifa_next) {
            if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET) continue;
            const in_addr address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr;
            if ((ntohl(address.s_addr) >> 24) == 127) continue;
            char text[INET_ADDRSTRLEN];
            if (inet_ntop(AF_INET, &address, text, sizeof text) != nullptr) found.push_back(address_of(text));
        }
        freeifaddrs(interfaces);
    }
    // Reached when getifaddrs fails or finds only loopback.
    if (found.empty()) found.push_back(address_of("127.0.0.1"));
    return found;
}
