// A caller who hangs up at any moment of a call: at every prompt (after every byte of a
// script that visits each of them) and in the middle of long screens. The call must end
// through the carrier watch with the drop file handed back, and the gallery must hold the
// seed records with at most the one vote the caller completed.
#include <gtest/gtest.h>

#include "mural/gallery_items.h"
#include "reliability/memory_call.h"

namespace mm {
namespace {

// Probe answers (position, then screen size), intro, help shown, a picture viewed, the results, a vote for slot 2, a
// wrong password, a replace and an upload cut off by the hang-up.
constexpr std::string_view kWholeCall =
    "\x1b[1;1R\x1b[25;80R\ry\rC1\r\rVS\rVV2\rR2\rwrong\r\rR1\rdusk\rNEWPIC\rX\rUSUNSET\rZ\r";

void ExpectGalleryWhole(const test::MemoryCall& call, const std::string& context) {
  auto records = ParseGalleryRecords(test::ReadGalleryFile(call.dir()));
  ASSERT_EQ(records.size(), std::size(test::kSeedGallery)) << context;
  auto voters = ParseItems(test::ReadGalleryFile(call.dir(), "voters.dat"));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& seed = test::kSeedGallery[i];
    EXPECT_EQ(records[i].name, seed.name) << context;
    EXPECT_EQ(records[i].password, seed.password) << context;
    // Slot 2 has one vote exactly when the caller is listed as having voted.
    std::string votes = i == 1 && !voters.empty() ? "1" : seed.votes;
    EXPECT_EQ(records[i].votes, votes) << context;
  }
  EXPECT_LE(voters.size(), 1u) << context;
  EXPECT_TRUE(test::LeftoversIn(call.dir()).empty()) << context;
}

void ExpectEndedByCarrierLoss(const test::MemoryCallResult& result, const std::string& context) {
  ASSERT_EQ(result.end, test::CallEnd::kExit) << context;
  EXPECT_TRUE(result.carrierLostShown) << context;
  EXPECT_TRUE(result.dropFileRewritten) << context;
}

TEST(CarrierLossTest, HangingUpAfterAnyKeyOfACallEndsItCleanly) {
  test::MemoryCall call;
  for (bool telnet : {false, true}) {
    for (std::size_t cut = 0; cut <= kWholeCall.size(); ++cut) {
      std::string context = (telnet ? "telnet, " : "") + std::to_string(cut) + " bytes typed";
      call.Reset();
      auto result = call.Run(kWholeCall.substr(0, cut), telnet);
      ExpectEndedByCarrierLoss(result, context);
      ExpectGalleryWhole(call, context);
    }
  }
}

TEST(CarrierLossTest, HangingUpInTheMiddleOfLongOutputEndsTheCall) {
  test::MemoryCall call;
  call.Reset();
  std::size_t whole = call.Run(kWholeCall, false).sent.size();
  ASSERT_GT(whole, 20000u);
  // Cuts through the intro, the help text, the picture, the results and the list screens.
  for (std::size_t cut = 1; cut < whole; cut += 997) {
    std::string context = "carrier dropped after " + std::to_string(cut) + " bytes";
    call.Reset();
    auto result = call.Run(kWholeCall, false, cut);
    ExpectEndedByCarrierLoss(result, context);
    EXPECT_LE(result.sent.size(), cut) << context;
    ExpectGalleryWhole(call, context);
  }
}

}  // namespace
}  // namespace mm
