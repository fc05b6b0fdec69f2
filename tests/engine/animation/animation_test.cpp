/*
 * Plays timelines and animators described as JSON scenes, stepping a test engine and checking
 * which clips were entered or where a node ended up. The fixture registers the types before a test
 * spawns a scene that names them. Clips report through one static string, so the fixture empties
 * it for each test.
 */
#include "engine/animation/animation_types.h"
#include "engine/animation/animator.h"
#include "engine/animation/timeline_player.h"
#include "engine/scene/field.h"
#include "engine/scene/support/scene_test.h"

namespace Korvath::Engine {
namespace {

/// Tells when it is entered, and repeats while its track's object is active.
struct MarkClip : TimelineClip {
    static inline std::string Entered;

    void Read(Field& data) override {
        TimelineClip::Read(data);
        data.Read("mark", Mark);
    }
    void OnPlay(const TimelineFrame&) override { Entered += Mark; }
    void OnPause(const TimelineFrame& frame) override {
        // Only a clip without a mark loops, and only once it has run to its end while its object
        // is active; any other pause leaves the playhead alone.
        if (Mark.empty() && frame.Binding->IsActiveSelf() && frame.LocalTime + frame.DeltaTime >= Duration()) {
            frame.Player.SetPlayhead(frame.Player.Playhead() - Duration());
        }
    }

    std::string Mark;
};

class Motion : public Testing::SceneTest {
protected:
    Motion() {
        RegisterAnimationTypes();
        Types().Add<MarkClip>("Mark");
        MarkClip::Entered.clear();
    }
};

TEST_F(Motion, ALongFrameNeitherSkipsAClipNorBreaksOutOfALoop) {
    auto& stage = Spawn(R"({"children": [{"name": "hold"}], "TimelinePlayer": {"playOnEnable": true, "unscaled": true,
        "tracks": {"type": "TimelineTrack", "binding": "hold", "clips": [
            {"repeat": ["a", "b", "", "c"], "type": "Mark", "mark": "$item", "duration": 0.05}]}}})");
    FrameLength = TimeSpan::FromSeconds(1);

    // A frame of 1 s outlasts the four clips of 0.05 s together, yet the empty clip must hold the
    // playhead before c.
    Step(3);
    EXPECT_EQ(MarkClip::Entered, "ab");

    stage.Find("hold")->SetActive(false);
    Step();
    EXPECT_EQ(MarkClip::Entered, "abc");
    EXPECT_FALSE(stage.Get<TimelinePlayer>()->IsPlaying());
}

TEST_F(Motion, ParametersDriveLayersThatAddUpAndComeToRest) {
    auto& robot = Spawn(R"({"children": [{"name": "body", "position": [0, 5, 0]}],
        "Animator": {"parameters": {"speed": "float", "Shoot": "trigger"}, "layers": [
            {"rate": "speed", "loop": true, "curves": {"node": "body", "position": [0, [0, 4, 0]], "smooth": false}},
            {"trigger": "Shoot", "length": 0.2, "curves": {"node": "body", "position": [[0, 0, -2], 0]}}]}})");
    auto& animator = *robot.Get<Animator>();
    const auto& body = robot.Find("body")->LocalPosition;

    animator.SetFloat(Animator::StringToHash("speed"), 2);
    Step(9);
    animator.SetTrigger(Animator::StringToHash("Shoot"));
    Step();
    // y is the rest height 5 plus 1.6 from the looping layer; z is the first key of the shot.
    EXPECT_LT(glm::distance(body, Vector3(0, 6.6f, -2)), 0.01f);

    animator.SetFloat(Animator::StringToHash("speed"), 0);
    // Half a second outlasts the 0.2 s shot, and a rate of 0 must remove the loop's offset, not
    // freeze it.
    StepFor(0.5);
    EXPECT_EQ(body, Vector3(0, 5, 0));
}

}  // namespace
}  // namespace Korvath::Engine
