// COM and the filter graph on SDL2_mixer, heard through SDL's disk audio driver: creation rules,
// interfaces and lifetime, positions in 100 ns units, the end of a piece, seeking, and files
// that cannot be played.
#include <string>

#include <gtest/gtest.h>

#include "disk_audio.h"
#include "platform/dshow/dshow.h"
#include "temp_dir.h"

namespace zelo {
namespace {

using test::DiskAudio;
using test::TempDir;

// Positions are in 100 ns units, so one second is ten million units and a 1.5 s tone ends at
// 15,000,000.
constexpr LONGLONG units_per_second = 10'000'000;

// Asks for an in-process filter graph; a non-null outer asks for aggregation, which the graph
// refuses.
HRESULT make_graph(REFIID iid, void** object, IUnknown* outer = nullptr) {
  return CoCreateInstance(CLSID_FilterGraph, outer, CLSCTX_INPROC_SERVER, iid, object);
}

// One filter graph with its media control and seeking, in a COM apartment of its own.
class Graph {
 public:
  // The apartment must exist before the graph is made, and seeking is queried from the control so
  // both interfaces refer to the same graph.
  Graph() {
    CoInitialize(nullptr);
    make_graph(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
  }
  // Both interfaces are released before CoUninitialize, so the graph is gone before its apartment
  // is torn down.
  ~Graph() {
    seeking->Release();
    control->Release();
    CoUninitialize();
  }
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // The ANSI code page gives at most one wide character per byte, so size + 1 holds the whole
  // name, and the length of -1 also converts the terminating null.
  HRESULT render(const std::string& path) {
    std::wstring wide(path.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    return control->RenderFile(wide.c_str());
  }
  // Starts at -1, a position the graph refuses as a seek target, so a failed call, which also
  // fails the test, cannot pass for a real position.
  LONGLONG current() {
    LONGLONG now = -1;
    EXPECT_EQ(seeking->GetPositions(&now, nullptr), S_OK);
    return now;
  }
  // A failing GetPositions, as on a graph with nothing rendered, counts as not finished.
  bool finished() {
    LONGLONG now = 0, stop = 0;
    return SUCCEEDED(seeking->GetPositions(&now, &stop)) && now >= stop;
  }
  // The same flags go with start and stop; with flags of 0 neither is positioned, which the graph
  // rejects.
  HRESULT seek(LONGLONG to, LONGLONG stop, DWORD flags = AM_SEEKING_AbsolutePositioning) {
    return seeking->SetPositions(&to, flags, &stop, flags);
  }

  IMediaControl* control = nullptr;
  IMediaSeeking* seeking = nullptr;
};

TEST(Com, ObjectsAreMadeOnlyInAnApartmentAndOnlyOfKnownClasses) {
  // The pointer points at itself, so the test can see that a failed creation writes null over it.
  void* object = &object;
  EXPECT_EQ(make_graph(IID_IGraphBuilder, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);

  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // A second call on the same thread only nests: S_FALSE, and one more CoUninitialize is owed.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  // An interface id used as a class id names no registered class.
  EXPECT_EQ(CoCreateInstance(IID_IMediaControl, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             &object),
            REGDB_E_CLASSNOTREG);
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(make_graph(IID_IGraphBuilder, reinterpret_cast<void**>(&graph)), S_OK);
  EXPECT_EQ(make_graph(IID_IGraphBuilder, &object, graph), CLASS_E_NOAGGREGATION);
  graph->Release();

  CoUninitialize();  // the nested call: the apartment stays
  ASSERT_EQ(make_graph(IID_IGraphBuilder, reinterpret_cast<void**>(&graph)), S_OK);
  graph->Release();
  CoUninitialize();
  // After as many CoUninitialize calls as CoInitialize calls, the thread has no apartment again.
  EXPECT_EQ(make_graph(IID_IGraphBuilder, &object), CO_E_NOTINITIALIZED);
}

TEST(FilterGraph, AnswersAsEachOfItsInterfacesAndLivesWhileReferenced) {
  CoInitialize(nullptr);
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(make_graph(IID_IGraphBuilder, reinterpret_cast<void**>(&graph)), S_OK);
  IUnknown* interfaces[4] = {};
  const IID* iids[4] = {&IID_IGraphBuilder, &IID_IMediaControl, &IID_IMediaSeeking,
                        &IID_IMediaEvent};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(graph->QueryInterface(*iids[i], reinterpret_cast<void**>(&interfaces[i])), S_OK);
    EXPECT_NE(interfaces[i], nullptr);
  }
  void* unknown = &unknown;
  // A class id is not an interface, so the query fails and nulls the out pointer.
  EXPECT_EQ(graph->QueryInterface(CLSID_FilterGraph, &unknown), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);

  // Release returns the references left: dropping the builder's own leaves the four from
  // QueryInterface.
  EXPECT_EQ(graph->Release(), 4u);  // the four answers keep it alive
  // Released in turn they leave 3, 2, 1 and 0, and the last frees the graph.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(interfaces[i]->Release(), 3u - i);
  CoUninitialize();
}

TEST(FilterGraph, PlaysOnceToTheStopAndSeeksInHundredNanosecondUnits) {
  TempDir dir;
  DiskAudio audio(dir);
  const std::string tone = test::write_tone(dir.file("tone.wav"), 1.5);
  {
    Graph g;
    ASSERT_EQ(g.render(tone), S_OK);
    LONGLONG stop = 0;
    ASSERT_EQ(g.seeking->GetStopPosition(&stop), S_OK);
    // Integer arithmetic is exact here: 10,000,000 * 3 / 2 is 15,000,000.
    EXPECT_EQ(stop, units_per_second * 3 / 2);
    EXPECT_EQ(g.current(), 0);
    EXPECT_FALSE(g.finished());

    ASSERT_EQ(g.control->Run(), S_OK);
    LONGLONG last = 0;
    bool steady = true;
    // Each poll also checks that the position never fell below the previous sample.
    ASSERT_TRUE(test::wait_until([&] {
      const LONGLONG now = g.current();
      steady = steady && now >= last;
      last = now;
      return g.finished();
    }));
    EXPECT_TRUE(steady) << "the position went backwards while playing";
    EXPECT_EQ(g.current(), stop);
    EXPECT_EQ(g.control->Run(), S_OK);  // still running: nothing starts again
    EXPECT_EQ(g.current(), stop);

    // Seeking a running graph plays on from there at once. (SDL2_mixer 2.6 seeks in WAV files
    // to whole seconds only, so the test seeks to one.)
    ASSERT_EQ(g.seek(units_per_second, stop), S_OK);
    // Right after the seek the position is back inside the piece, not still at its stop.
    EXPECT_LT(g.current(), stop);
    ASSERT_TRUE(test::wait_until([&] { return g.finished(); }));
  }
  // The graph's scope has closed: 1.5 s from the first run plus 0.5 s after seeking to 1 s, so
  // about 2 s sounds in all, within 50 ms.
  EXPECT_NEAR(test::sounding_seconds(audio.samples()), 1.5 + 0.5, 0.05);
}

TEST(FilterGraph, RefusesSeeksItCannotHonour) {
  TempDir dir;
  DiskAudio audio(dir);
  Graph g;
  ASSERT_EQ(g.render(test::write_tone(dir.file("tone.wav"), 0.2)), S_OK);
  LONGLONG stop = 0;
  g.seeking->GetStopPosition(&stop);
  // Both a start before zero and one past the stop are out of range.
  EXPECT_EQ(g.seek(-1, stop), E_INVALIDARG);
  EXPECT_EQ(g.seek(stop + 1, stop), E_INVALIDARG);
  EXPECT_EQ(g.seek(0, stop / 2), E_NOTIMPL);  // the piece always plays to its end
  EXPECT_EQ(g.seek(0, stop, 0), E_INVALIDARG);
  EXPECT_EQ(g.seek(stop / 2, stop), S_OK);
  EXPECT_EQ(g.current(), stop / 2) << "a graph not yet run waits at the position it was given";
  EXPECT_EQ(g.seeking->SetPositions(nullptr, AM_SEEKING_AbsolutePositioning, &stop,
                                    AM_SEEKING_AbsolutePositioning),
            E_POINTER);
  EXPECT_EQ(g.seeking->GetStopPosition(nullptr), E_POINTER);
  EXPECT_EQ(g.control->RenderFile(nullptr), E_POINTER);
  // A graph that already holds a rendered file refuses a second one.
  EXPECT_EQ(g.render(dir.file("tone.wav")), VFW_E_WRONG_STATE);
}

TEST(FilterGraph, AFileThatCannotBePlayedLeavesAnEmptyGraphThatRunsSilently) {
  TempDir dir;
  DiskAudio audio(dir);
  struct Case {
    const char* what;
    std::string path;
    HRESULT result;
  } cases[] = {
      {"missing file", dir.file("absent.mp3"), VFW_E_NOT_FOUND},
      {"directory", dir.path().string(), VFW_E_UNSUPPORTED_STREAM},
      {"text named .mp3", dir.write("notes.mp3", "not music at all\n"), VFW_E_UNSUPPORTED_STREAM},
      {"empty .mp3", dir.write("empty.mp3", ""), VFW_E_UNSUPPORTED_STREAM},
      {"WAV of no length", test::write_tone(dir.file("silent.wav"), 0.0), VFW_E_UNSUPPORTED_STREAM},
  };
  // A fresh graph for each case: after the failed render, every seeking call is unimplemented, yet
  // Run still succeeds.
  for (const Case& c : cases) {
    Graph g;
    EXPECT_EQ(g.render(c.path), c.result) << c.what;
    LONGLONG current = 0, stop = 0;
    EXPECT_EQ(g.seeking->GetPositions(&current, &stop), E_NOTIMPL) << c.what;
    EXPECT_EQ(g.seeking->GetStopPosition(&stop), E_NOTIMPL) << c.what;
    EXPECT_EQ(g.seek(0, 0), E_NOTIMPL) << c.what;
    EXPECT_EQ(g.control->Run(), S_OK) << c.what;
  }
}

TEST(FilterGraph, WithoutAnAudioDeviceNothingRenders) {
  TempDir dir;
  const std::string tone = test::write_tone(dir.file("tone.wav"), 0.2);
  // The device is withdrawn before the graph is made and stays withdrawn until the test ends.
  test::NoAudioDevice no_audio;
  Graph g;
  EXPECT_EQ(g.render(tone), VFW_E_NO_AUDIO_HARDWARE);
  // With nothing rendered the graph does not count as finished.
  EXPECT_FALSE(g.finished());
}

// The process has one music output: a graph that loses it holds its place and never counts as
// finished, which would make a looping player take the output back.
TEST(FilterGraph, ASecondGraphTakesTheOutputAndTheFirstHoldsItsPlace) {
  TempDir dir;
  DiskAudio audio(dir);
  Graph first, second;
  ASSERT_EQ(first.render(test::write_tone(dir.file("long.wav"), 30.0)), S_OK);
  ASSERT_EQ(second.render(test::write_tone(dir.file("short.wav"), 0.3)), S_OK);
  first.control->Run();
  // Waiting until the first graph has moved makes the held position a real one, above zero.
  ASSERT_TRUE(test::wait_until([&] { return first.current() > 0; }));
  second.control->Run();
  const LONGLONG held = first.current();
  ASSERT_TRUE(test::wait_until([&] { return second.finished(); }));
  // Through the whole of the second piece the first has not moved.
  EXPECT_EQ(first.current(), held);
  EXPECT_FALSE(first.finished());
}

}  // namespace
}  // namespace zelo
