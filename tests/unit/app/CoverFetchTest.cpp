// SPDX-License-Identifier: MIT
#include "app/CoverCache.h"
#include "image/ImageContent.h"
#include "store/Sha256.h"
#include "tests/unit/Bytes.h"
#include "tests/unit/Pictures.h"
#include "tests/unit/TemporaryFolder.h"
#include "tests/unit/net/LoopbackServer.h"
#include "util/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

using tests::always;
using tests::httpAnswer;
using tests::LoopbackServer;

std::string fixture(const std::string& name) {
    const std::string path = std::string(SLEEVERY_SOURCE_DIR "/tests/fixtures/images/") + name;
    return tests::textOf(util::readFile(path.c_str(), 100'000'000).bytes());
}

class CoverFetch : public testing::Test {
protected:
    CoverFetch() {
        ::setenv("STATE_DIRECTORY", folder_.path().c_str(), 1); // NOLINT(concurrency-mt-unsafe)
        cache_.CheckDatabase();
    }

    bool load(const std::string& url) {
        song_.setImageUrl(url);
        testing::internal::CaptureStderr();
        const bool loaded = song_.loadImage();
        said_ = testing::internal::GetCapturedStderr();
        return loaded;
    }

    /** The one line with which `url` is refused. */
    std::string refusal(const std::string& url) {
        EXPECT_FALSE(load(url));
        EXPECT_EQ(std::count(said_.begin(), said_.end(), '\n'), 1) << said_;
        return said_;
    }

    std::string received() {
        return tests::textOf(image::ImageContent::received(*song_.getImage()).bytes->bytes());
    }

    tests::TemporaryFolder folder_;
    CoverCache cache_;
    SongInfo song_{"Lowbeam", "Quiet Harbour", "Paper Lanterns"};
    std::string said_;
};

TEST_F(CoverFetch, TakesAllFourTypesByTheirContentAndKeepsTheirBytes) {
    for (const char* name : {"baseline.jpg", "rgb.png", "lossy.webp", "still.gif"}) {
        LoopbackServer server(always(httpAnswer(fixture(name), "200 OK", "Content-Type: text/html\r\n")));
        EXPECT_TRUE(load(server.url("/cover"))) << name;
        EXPECT_EQ(said_, "");
        EXPECT_EQ(received(), fixture(name)) << name;
    }
}

TEST_F(CoverFetch, RefusesWhatIsNoImageWhateverItsTypeSays) {
    for (const auto& [body, reason] :
         {std::pair<std::string, std::string>{"<html></html>",
                                              "This is a web page or an XML document, not an image."},
          {"", "The image file is empty."},
          {fixture("truncated.jpg"), "The JPEG image is truncated."},
          {fixture("too-many-pixels.png"),
           "The image has 3600000000 pixels; at most 64000000 are accepted."}}) {
        LoopbackServer server(always(httpAnswer(body, "200 OK", "Content-Type: image/jpeg\r\n")));
        EXPECT_EQ(refusal(server.url("/cover")),
                  fmt::format("sleevery.fcgi: no image from {}: {}\n", server.url("/cover"), reason));
    }
}

TEST_F(CoverFetch, RefusesAnImageThatComesWithAnErrorOrFromElsewhere) {
    for (const char* status : {"404 Not Found", "500 Oops", "304 Not Modified"}) {
        LoopbackServer server(always(httpAnswer(fixture("rgb.png"), status)));
        EXPECT_NE(refusal(server.url("/")).find(std::string("status ") + std::string(status, 3)),
                  std::string::npos);
    }
    for (const char* url :
         {"file:///etc/passwd", "/etc/passwd", "ftp://127.0.0.1/a.jpg", "data:image/png;base64,", ""})
        refusal(url);
}

TEST_F(CoverFetch, LeavesTheImageThatIsThereWhenItFails) {
    const std::string bytes = tests::png(tests::picture(4, 4));
    song_.setImage(bytes.data(), static_cast<unsigned int>(bytes.size()));
    const tests::LoopbackSocket deaf;
    refusal(deaf.url("/"));
    EXPECT_EQ(received(), bytes);
}

TEST_F(CoverFetch, HoldsToTheLimitsThatAreSet) {
    LoopbackServer server(always(httpAnswer(tests::png(tests::picture(11, 10)))));
    cache_.StoreParameter("maxImagePixels", "109");
    EXPECT_NE(refusal(server.url("/")).find("at most 109"), std::string::npos);
    cache_.DeleteParameter("maxImagePixels");
    cache_.StoreParameter("maxImageBytes", "60");
    EXPECT_NE(refusal(server.url("/")).find("larger than 60 bytes"), std::string::npos);
}

TEST_F(CoverFetch, WaitsNoLongerThanSet) {
    LoopbackServer server([](tests::Client& client, const std::string&) {
        client.keepWaiting();
        return false;
    });
    cache_.StoreParameter("fetchTimeout", "1");
    EXPECT_NE(refusal(server.url("/")).find("in time"), std::string::npos);
}

TEST_F(CoverFetch, AHugeTimeoutIsALongOne) {
    LoopbackServer server(always(httpAnswer(tests::png(tests::picture(2, 2)))));
    cache_.StoreParameter("fetchTimeout", "18446744073709551615");
    EXPECT_TRUE(load(server.url("/")));
}

TEST_F(CoverFetch, ReachesPrivateAddressesUnlessThatIsDenied) {
    LoopbackServer server(always(httpAnswer(tests::png(tests::picture(2, 2)))));
    for (const auto& [value, reached] : {std::pair{"allow", true}, {"deny", false}}) {
        cache_.StoreParameter("privateAddresses", value);
        EXPECT_EQ(load(server.url("/")), reached) << value;
    }
    EXPECT_NE(said_.find("privateAddresses"), std::string::npos);
}

TEST_F(CoverFetch, WritesNoPasswordDown) {
    const tests::LoopbackSocket deaf;
    const std::string line =
        refusal(fmt::format("http://user:word@127.0.0.1:{}/a.jpg?key=word", deaf.port()));
    EXPECT_EQ(line, fmt::format("sleevery.fcgi: no image from {}: The server can't be reached.\n",
                                deaf.url("/a.jpg")));
}

TEST_F(CoverFetch, TakesAStoredImageByItsHashAlsoAnEarlierOne) {
    const std::string first = tests::png(tests::picture(4, 4, 1));
    const std::string second = tests::jpeg(tests::picture(4, 4, 2));
    for (const std::string& bytes : {first, second}) {
        song_.setImage(bytes.data(), static_cast<unsigned int>(bytes.size()));
        cache_.Store(song_, true);
    }
    for (const std::string& bytes : {first, second}) {
        song_.setImage(nullptr, 0);
        EXPECT_TRUE(load("cover:" + store::sha256(tests::bytesOf(bytes)))) << said_;
        EXPECT_EQ(received(), bytes);
    }
}

TEST_F(CoverFetch, RefusesAHashThatTheStoreDoesNotHave) {
    for (const std::string& hash :
         {std::string(64, 'a'), std::string("../../etc/passwd"), std::string("'"), std::string()})
        EXPECT_EQ(refusal("cover:" + hash),
                  fmt::format("sleevery.fcgi: no image from cover:{}: The store has no such cover.\n", hash));
}

TEST(CoverFetchAlone, WorksWithoutAStore) {
    LoopbackServer server(always(httpAnswer(tests::png(tests::picture(2, 2)))));
    SongInfo song;
    song.setImageUrl(server.url("/"));
    EXPECT_TRUE(song.loadImage());
    song.setImageUrl("cover:" + std::string(64, 'a'));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(song.loadImage());
    testing::internal::GetCapturedStderr();
}

} // namespace
