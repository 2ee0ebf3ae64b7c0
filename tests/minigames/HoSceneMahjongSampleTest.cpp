// The sample's mahjong scene with a board of one column: entering the scene ends (the board, which no deal
// could ever pair, is refused at once with a line naming the scene), and the scene plays on without tiles.
#include <gtest/gtest.h>

#include "minigames/HoMahjongBoard.h"
#include "minigames/HoSceneMahjong.h"
#include "support/SampleScenePlay.h"

namespace {

using MahjongSampleTest = SampleSceneTest;

TEST_F(MahjongSampleTest, OneColumnBoardIsRefusedAndTheSceneGoesOn) {
  const std::string folder = "data/main/scenes/mahjong";
  copySample(folder);
  ASSERT_TRUE(edit(folder + "/mahjong.script", "set #e_cols_count 3", "set #e_cols_count 1"));
  int tiles = -1;
  bool valid = true;
  const std::string log = play(folder, "mahjong", 100, [&](HoScene* scene, int) {
    auto* mahjong = dynamic_cast<HoSceneMahjong*>(scene);
    ASSERT_NE(mahjong, nullptr);
    ASSERT_NE(mahjong->board, nullptr);
    tiles = mahjong->board->placed.count;
    valid = mahjong->board->valid;
  });
  EXPECT_EQ(tiles, 0);
  EXPECT_FALSE(valid);
  // The board the scene makes on entering, and the one its script asks for: a line each.
  EXPECT_EQ(linesHolding(log, "mahjong board of one column and 2 rows stacks every tile on one place: no deal can "
                              "pair them (scene mahjong)"),
            2)
      << log;
}

}  // namespace
