// SPDX-License-Identifier: MIT
#include "net/Address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace {

bool isPublicText(const char* text) {
    sockaddr_in four{};
    if (::inet_pton(AF_INET, text, &four.sin_addr) == 1) {
        four.sin_family = AF_INET;
        return net::isPublic(reinterpret_cast<const sockaddr&>(four));
    }
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    EXPECT_EQ(::inet_pton(AF_INET6, text, &six.sin6_addr), 1) << text;
    return net::isPublic(reinterpret_cast<const sockaddr&>(six));
}

TEST(IsPublic, IsFalseForEveryPrivateNetworkFromItsFirstToItsLastAddress) {
    for (const char* text :
         {"0.0.0.0",         "0.255.255.255",  "10.0.0.0",        "10.255.255.255",  "100.64.0.0",
          "100.127.255.255", "127.0.0.1",      "127.255.255.255", "169.254.0.0",     "169.254.169.254",
          "172.16.0.0",      "172.31.255.255", "192.0.0.8",       "192.168.0.0",     "192.168.255.255",
          "198.18.0.0",      "198.19.255.255", "224.0.0.1",       "239.255.255.255", "240.0.0.1",
          "255.255.255.255"})
        EXPECT_FALSE(isPublicText(text)) << text;
}

TEST(IsPublic, IsTrueForTheirNeighbours) {
    for (const char* text :
         {"1.0.0.0", "9.255.255.255", "11.0.0.0", "100.63.255.255", "100.128.0.0", "126.255.255.255",
          "128.0.0.0", "169.253.255.255", "169.255.0.0", "172.15.255.255", "172.32.0.0", "192.167.255.255",
          "192.169.0.0", "198.17.255.255", "198.20.0.0", "223.255.255.255"})
        EXPECT_TRUE(isPublicText(text)) << text;
}

TEST(IsPublic, KnowsIpv6) {
    for (const char* text : {"::", "::1", "fe80::1", "febf::1", "fec0::1", "fc00::1", "fdff::1", "ff02::1",
                             "::127.0.0.1", "4000::1", "100::1"})
        EXPECT_FALSE(isPublicText(text)) << text;
    for (const char* text : {"2001:db8::1", "2a00::1", "3fff::1"})
        EXPECT_TRUE(isPublicText(text)) << text;
}

TEST(IsPublic, LooksAtTheIpv4AddressInsideAnIpv6Address) {
    for (const char* text :
         {"::ffff:127.0.0.1", "::ffff:192.168.1.1", "64:ff9b::10.0.0.1", "2002:7f00:1::", "2002:c0a8:101::1"})
        EXPECT_FALSE(isPublicText(text)) << text;
    for (const char* text : {"::ffff:1.1.1.1", "64:ff9b::1.1.1.1", "2002:101:101::1"})
        EXPECT_TRUE(isPublicText(text)) << text;
}

TEST(IsPublic, IsFalseForAnotherFamily) {
    sockaddr address{};
    address.sa_family = AF_UNIX;
    EXPECT_FALSE(net::isPublic(address));
}

TEST(WithoutSecrets, LeavesWhatTellsTheServerAndTheFile) {
    EXPECT_EQ(net::withoutSecrets("http://user:word@covers.example:81/a/b.jpg?key=1#part"),
              "http://covers.example:81/a/b.jpg");
    EXPECT_EQ(net::withoutSecrets("https:/user:word@covers.example/@a"), "https://covers.example/@a");
    EXPECT_EQ(net::withoutSecrets("file:///etc/passwd"), "file:///etc/passwd");
}

TEST(WithoutSecrets, ShowsNothingOfWhatItCantRead) {
    for (const char* url : {"", "http://", "http://user:word@ho st/", "http:", "user:word@host"})
        EXPECT_EQ(net::withoutSecrets(url).find("word"), std::string::npos) << url;
}

} // namespace
