/*
 * Checks an undo history of sound settings by recording values that differ only in pitch and
 * walking back and forth through them. Undo and Redo return the settings they arrive at, or an
 * empty result at either end. The cases cover single changes, a change recorded after an undo, and
 * gestures, which fold the records between their begin and end into one step.
 */
#include "ui/settings_history.h"

#include <gtest/gtest.h>

namespace kivora::ui {
namespace {

render::SoundParameters WithPitch(int pitch) {
  render::SoundParameters p;
  p.pitch = static_cast<std::int16_t>(pitch);
  return p;
}

TEST(SettingsHistory, UndoesAndRedoesEachChangeInTurn) {
  SettingsHistory history(WithPitch(70));
  EXPECT_FALSE(history.Undo());
  history.Record(WithPitch(77));
  history.Record(WithPitch(77));  // the same settings: no change
  history.Record(WithPitch(84));
  EXPECT_EQ(history.Undo(), WithPitch(77));
  EXPECT_EQ(history.Undo(), WithPitch(70));
  EXPECT_FALSE(history.Undo());
  EXPECT_EQ(history.Current(), WithPitch(70));
  EXPECT_EQ(history.Redo(), WithPitch(77));
  EXPECT_EQ(history.Redo(), WithPitch(84));
  EXPECT_FALSE(history.Redo());
  EXPECT_EQ(history.Current(), WithPitch(84));
}

TEST(SettingsHistory, ANewChangeForgetsWhatCouldBeRedone) {
  SettingsHistory history(WithPitch(70));
  history.Record(WithPitch(77));
  ASSERT_TRUE(history.Undo());
  history.Record(WithPitch(91));
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.Undo(), WithPitch(70));
}

TEST(SettingsHistory, AGestureIsOneChangeAndNoneWhenItEndsWhereItBegan) {
  SettingsHistory history(WithPitch(70));
  history.BeginGesture();
  // Three records, one step: the first undo takes back 98 and gives 91, the next skips 84 and 77
  // and lands on 70.
  for (int pitch : {77, 84, 91}) history.Record(WithPitch(pitch));
  history.EndGesture();
  history.Record(WithPitch(98));
  EXPECT_EQ(history.Undo(), WithPitch(91));
  EXPECT_EQ(history.Undo(), WithPitch(70));
  EXPECT_FALSE(history.CanUndo());

  // 140 is recorded on the way, but the gesture ends at its starting 70, so it leaves nothing to
  // undo.
  SettingsHistory back(WithPitch(70));
  back.BeginGesture();
  back.Record(WithPitch(140));
  back.Record(WithPitch(70));
  back.EndGesture();
  EXPECT_FALSE(back.CanUndo());

  // An undo in the middle of a gesture ends it: what the gesture did so far
  // is undone, and later moves are changes of their own.
  SettingsHistory held(WithPitch(70));
  held.BeginGesture();
  held.Record(WithPitch(77));
  EXPECT_EQ(held.Undo(), WithPitch(70));
  held.Record(WithPitch(84));
  held.Record(WithPitch(91));
  // If the gesture were still open, 84 and 91 would be one step and this undo would give 70.
  EXPECT_EQ(held.Undo(), WithPitch(84));
}

}  // namespace
}  // namespace kivora::ui
