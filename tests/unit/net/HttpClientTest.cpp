// SPDX-License-Identifier: MIT
#include "net/HttpClient.h"
#include "tests/unit/net/LoopbackServer.h"
#include "tests/unit/net/SilentResolver.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using tests::always;
using tests::Client;
using tests::httpAnswer;
using tests::httpRedirect;
using tests::LoopbackServer;

const std::string picture("\x89PNG\r\n\0bytes", 12);

/** The error sentence of a request; empty when it succeeds. */
std::string failure(const std::string& url, const net::HttpSettings& settings = {}) {
    try {
        net::HttpClient client(settings);
        (void)client.get(url);
        return "";
    } catch (const util::Exception& e) {
        return e.what();
    }
}

TEST(HttpClient, GivesStatusTypeAndBytes) {
    LoopbackServer server(always(httpAnswer(picture)));
    net::HttpClient client;
    const net::HttpAnswer answer = client.get(server.url("/cover.png"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "image/png");
    EXPECT_EQ(answer.body, picture);
}

TEST(HttpClient, NamesItselfAndSendsNoMoreThanItMust) {
    LoopbackServer server(always(httpAnswer(picture)));
    net::HttpClient client;
    (void)client.get(server.url("/cover.png?size=1"));
    EXPECT_EQ(server.connections().at(0).at(0),
              fmt::format("GET /cover.png?size=1 HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nUser-Agent: {}\r\n"
                          "Accept: */*\r\n\r\n",
                          server.port(), "sleevery/" SLEEVERY_VERSION " ( " SLEEVERY_HOME_PAGE " )"));
}

TEST(HttpClient, LeavesTheStatusToTheCaller) {
    for (const auto& [line, status] : {std::pair{"404 Not Found", 404}, std::pair{"500 Oops", 500},
                                       std::pair{"302 Found", 302}, std::pair{"204 No Content", 204}}) {
        LoopbackServer server(always(httpAnswer("", line, "")));
        net::HttpClient client;
        const net::HttpAnswer answer = client.get(server.url("/"));
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.contentType, "");
    }
}

TEST(HttpClient, TakesASchemeInCapitals) {
    LoopbackServer server(always(httpAnswer(picture)));
    EXPECT_EQ(failure("HTTP" + server.url("/").substr(4)), "");
}

TEST(HttpClient, UsesOneConnectionForTwoRequests) {
    LoopbackServer server([](Client& client, const std::string&) {
        client.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        return true;
    });
    net::HttpClient client;
    EXPECT_EQ(client.get(server.url("/one")).body, "ok");
    EXPECT_EQ(client.get(server.url("/two")).body, "ok");
    ASSERT_EQ(server.connections().size(), 1U);
    EXPECT_EQ(server.connections()[0].size(), 2U);
}

TEST(HttpClient, WorksAfterAFailure) {
    LoopbackServer server([](Client& client, const std::string& head) {
        client.send(tests::pathOf(head) == "/good" ? httpAnswer(picture) : "garbage\r\n\r\n");
        return false;
    });
    net::HttpClient client;
    EXPECT_THROW((void)client.get(server.url("/bad")), util::Exception);
    EXPECT_EQ(client.get(server.url("/good")).body, picture);
}

/** Redirects /N to /N-1 by a relative address. Answers /0. */
bool countDown(Client& client, const std::string& head) {
    const int number = std::stoi(tests::pathOf(head).substr(1));
    client.send(number == 0 ? httpAnswer(picture) : httpRedirect(fmt::format("/{}", number - 1)));
    return false;
}

TEST(HttpClient, FollowsFiveRedirectsAndNoMore) {
    LoopbackServer server(countDown);
    net::HttpClient client;
    EXPECT_EQ(client.get(server.url("/5")).body, picture);
    EXPECT_EQ(failure(server.url("/6")), "The server redirects more than 5 times.");
}

TEST(HttpClient, FollowsARedirectToAnotherServer) {
    LoopbackServer goal(always(httpAnswer(picture)));
    LoopbackServer server(always(httpRedirect(goal.url("/there"))));
    net::HttpClient client;
    EXPECT_EQ(client.get(server.url("/here")).body, picture);
    EXPECT_EQ(tests::pathOf(goal.connections().at(0).at(0)), "/there");
}

TEST(HttpClient, KeepsThePasswordFromAnotherServer) {
    LoopbackServer goal(always(httpAnswer(picture)));
    LoopbackServer server(always(httpRedirect(goal.url("/there"))));
    net::HttpClient client;
    (void)client.get(fmt::format("http://user:word@127.0.0.1:{}/", server.port()));
    EXPECT_NE(server.connections().at(0).at(0).find("Authorization: Basic dXNlcjp3b3Jk"), std::string::npos);
    EXPECT_EQ(goal.connections().at(0).at(0).find("Authorization"), std::string::npos);
}

TEST(HttpClient, LeavesARedirectLoop) {
    LoopbackServer server(always(httpRedirect("/again")));
    EXPECT_EQ(failure(server.url("/")), "The server redirects more than 5 times.");
    EXPECT_EQ(server.connections().size(), 6U);
}

TEST(HttpClient, RefusesARedirectToAnotherScheme) {
    for (const char* goal :
         {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "dict://127.0.0.1/"}) {
        LoopbackServer server(always(httpRedirect(goal)));
        EXPECT_EQ(failure(server.url("/")), "The address leads to something other than a web server.")
            << goal;
    }
}

TEST(HttpClient, RefusesAnotherScheme) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "127.0.0.1/cover.png", "http", "",
                            "cover:00", "//127.0.0.1/", " http://127.0.0.1/", "httpx://127.0.0.1/"})
        EXPECT_EQ(failure(url), "The address is neither http nor https.") << url;
}

TEST(HttpClient, RefusesAMalformedAddress) {
    using namespace std::string_literals;
    for (const std::string& url : {"http://"s, "http://127.0.0.1:99999/"s, "http://[::1/"s, "http://a\0b/"s,
                                   "http://127.0.0.1\r\nX: y/"s})
        EXPECT_NE(failure(url).find("malformed"), std::string::npos) << url << ": " << failure(url);
}

TEST(HttpClient, AcceptsABodyThatJustFits) {
    const net::HttpSettings settings{.maxBodyBytes = picture.size()};
    LoopbackServer announced(always(httpAnswer(picture)));
    EXPECT_EQ(failure(announced.url("/"), settings), "");
    std::string chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const char byte : picture)
        chunks.append("1\r\n").append(1, byte).append("\r\n");
    LoopbackServer chunked(always(chunks + "0\r\n\r\n"));
    EXPECT_EQ(failure(chunked.url("/"), settings), "");
}

TEST(HttpClient, CutsABodyOffAtTheLimit) {
    const net::HttpSettings settings{.maxBodyBytes = 1000};
    for (const char* head :
         {"HTTP/1.1 200 OK\r\n\r\n", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFF\r\n",
          "HTTP/1.1 302 Found\r\nLocation: /\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFF\r\n",
          "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n",
          "HTTP/1.1 404 Not Found\r\nContent-Length: 99999999999\r\n\r\n"}) {
        LoopbackServer server([&](Client& client, const std::string&) {
            client.send(head);
            client.sendEndlessly(std::string(500, 'x'));
            return false;
        });
        EXPECT_EQ(failure(server.url("/"), settings), "The server's answer is larger than 1000 bytes.")
            << head;
    }
}

TEST(HttpClient, CutsEndlessHeadersOff) {
    for (const char* head : {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 302 Found\r\nLocation: /\r\n"}) {
        LoopbackServer server([&](Client& client, const std::string&) {
            client.send(head);
            client.sendEndlessly("X: " + std::string(1000, 'x') + "\r\n");
            return false;
        });
        EXPECT_EQ(failure(server.url("/")), "The server's answer has too many headers.");
    }
    LoopbackServer continues([](Client& client, const std::string&) {
        client.sendEndlessly("HTTP/1.1 103 Early Hints\r\nX: 1\r\n\r\n");
        return false;
    });
    EXPECT_EQ(failure(continues.url("/")), "The server's answer has too many headers.");
    LoopbackServer oneLine([](Client& client, const std::string&) {
        client.send("HTTP/1.1 200 OK\r\nX: ");
        client.sendEndlessly(std::string(1000, 'x'));
        return false;
    });
    EXPECT_NE(failure(oneLine.url("/")), "");
}

TEST(HttpClient, DoesNotWaitForASlowServer) {
    const net::HttpSettings settings{.totalTimeout = 200ms};
    for (const char* start : {"", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nbegun"}) {
        LoopbackServer server([&](Client& client, const std::string&) {
            client.send(start);
            client.keepWaiting();
            return false;
        });
        EXPECT_EQ(failure(server.url("/"), settings), "The server did not answer in time.");
    }
}

TEST(HttpClient, DoesNotWaitForTheResolver) {
    const tests::SilentResolver resolver;
    EXPECT_EQ(failure(fmt::format("http://{}/", tests::SilentResolver::name), {.totalTimeout = 100ms}),
              "The server did not answer in time.");
    tests::SilentResolver::waitUntilAsked();
}

TEST(HttpClient, DoesNotTakeABodyThatIsShorterThanAnnounced) {
    LoopbackServer server(always("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"));
    EXPECT_EQ(failure(server.url("/")), "The server's answer is shorter than announced.");
    LoopbackServer chunked(always("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nshort\r\n"));
    EXPECT_EQ(failure(chunked.url("/")), "The server's answer is shorter than announced.");
}

TEST(HttpClient, TellsABrokenConnection) {
    LoopbackServer silent(always(""));
    EXPECT_EQ(failure(silent.url("/")), "The server broke the connection off.");
    for (const char* begun :
         {"HTTP/1.1 200 OK\r\nContent-Le", "HTTP/1.1 200 OK\r\n",
          "HTTP/1.1 103 Early Hints\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"}) {
        LoopbackServer inHeaders(always(begun));
        EXPECT_EQ(failure(inHeaders.url("/")), "The server broke the connection off.") << begun;
    }
}

TEST(HttpClient, TellsWhatIsNoWebServer) {
    LoopbackServer server(always("220 mail.example ready\r\n"));
    EXPECT_EQ(failure(server.url("/")), "The address leads to something other than a web server.");
}

TEST(HttpClient, TellsARefusedConnection) {
    const tests::LoopbackSocket deaf;
    EXPECT_EQ(failure(deaf.url("/")), "The server can't be reached.");
}

TEST(HttpClient, TellsANameThatNobodyKnows) {
    EXPECT_EQ(failure("http://covers.invalid/"), "The server's name is unknown.");
}

TEST(HttpClient, OpensNoConnectionToAPrivateAddressWhereThatIsDenied) {
    const net::HttpSettings settings{.privateAddresses = net::PrivateAddresses::Deny};
    LoopbackServer server(always(httpAnswer(picture)));
    for (const char* host :
         {"127.0.0.1", "localhost", "2130706433", "0x7f.1", "0", "[::1]", "[::ffff:127.0.0.1]"})
        EXPECT_EQ(failure(fmt::format("http://{}:{}/", host, server.port()), settings),
                  "The server has a private address, which the parameter privateAddresses denies.")
            << host;
    EXPECT_EQ(server.connections().size(), 0U);
}

/** Sets an environment variable during its lifetime. */
class Variable {
public:
    Variable(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    ~Variable() { ::unsetenv(name_); } // NOLINT(concurrency-mt-unsafe)

private:
    const char* name_;
};

TEST(HttpClient, AsksNoProxy) {
    const tests::LoopbackSocket deaf;
    const Variable http("http_proxy", deaf.url(""));
    const Variable all("ALL_PROXY", deaf.url(""));
    LoopbackServer server(always(httpAnswer(picture)));
    EXPECT_EQ(failure(server.url("/")), "");
}

TEST(HttpClient, NamesNeitherThePasswordNorTheAddressInItsMessages) {
    const tests::LoopbackSocket deaf;
    LoopbackServer loop(always(httpRedirect("http://user:word@127.0.0.1:1/?word")));
    for (const std::string& url :
         {fmt::format("http://user:word@127.0.0.1:{}/?word", deaf.port()), loop.url("/?word"),
          std::string("http://user:word@covers.invalid/"), std::string("http://user:word@[::/"),
          std::string("ftp://user:word@covers.invalid/")}) {
        const std::string sentence = failure(url);
        EXPECT_NE(sentence, "");
        EXPECT_EQ(sentence.find("word"), std::string::npos) << sentence;
        EXPECT_EQ(sentence.find_first_of("<>&"), std::string::npos) << sentence;
    }
}

} // namespace
