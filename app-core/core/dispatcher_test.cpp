#include "core/dispatcher.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "core/core_test_support.hpp"
#include "core/command_preparation.hpp"
#include "core/open_requests.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace app_core {
namespace {

using namespace app_core::testing;

constexpr const char* kRect = R"({"left":1,"bottom":2,"right":30,"top":40})";

std::string at_page(int page) {
  return R"({"page":)" + std::to_string(page) + R"(,"rect":)" + kRect + "}";
}

std::string block_json() {
  return R"({"page":0,"version":0,"lines":[{"objects":[3],"text":"Old","rect":)" + std::string(kRect) +
         R"(,"baseline":5,"size":12}],"rect":)" + kRect +
         R"(,"font":{"name":"ABCDEF+Times","family":"Times","bold":false,"italic":false,"serif":true,"mono":false,"color":"#000000"},"align":"LEFT"})";
}

// Valid arguments of every command that takes a record, for a document "pdf_1".
std::map<std::string, std::string> valid_args() {
  return {
      {"picture_preview", R"({"path":"/nowhere/x.png"})"},
      {"pdf_open", R"({"path":"/docs/a.pdf"})"},
      {"pdf_close", R"({"id":"pdf_1"})"},
      {"pdf_render", R"({"id":"pdf_1","page":2,"width":800})"},
      {"pdf_pick", R"({"id":"pdf_1","page":0,"area":{"kind":"point","x":3,"y":4}})"},
      {"pdf_undo", R"({"id":"pdf_1"})"},
      {"pdf_save", R"({"id":"pdf_1","path":"/docs/saved.pdf"})"},
      {"pdf_from_pictures", R"({"paths":["/scan/page.jpg"]})"},
      {"pdf_add_picture", R"({"id":"pdf_1","at":)" + at_page(0) + R"(,"path":"/p/photo.png"})"},
      {"pdf_replace", R"({"id":"pdf_1","block":)" + block_json() + R"(,"texts":["New"],"align":"LEFT"})"},
      {"pdf_pages", R"({"id":"pdf_1","tool":{"kind":"rotate","page":0,"quarters":1}})"},
      {"pdf_add_mark", R"({"id":"pdf_1","at":)" + at_page(1) + R"(,"mark":{"kind":"highlight","color":"#ffff00"}})"},
      {"pdf_add_text", R"({"id":"pdf_1","page":0,"text":{"x":1,"y":2,"text":"Hi","size":12,"color":"#000000","family":"Helvetica"}})"},
      {"pdf_export_text", R"({"id":"pdf_1","path":"/nowhere/out.txt"})"},
      {"pdf_export_pictures", R"({"id":"pdf_1","format":"JPEG","dpi":1000,"path":"/o/one.jpg","dir":"/o"})"},
  };
}

const std::set<std::string> kChanging = {"pdf_undo", "pdf_add_picture", "pdf_replace",
                                         "pdf_pages", "pdf_add_mark", "pdf_add_text"};

const std::vector<std::string> kDocumentCommands = {
    "pdf_docs", "pdf_open", "pdf_close", "pdf_render", "pdf_pick", "pdf_undo",
    "pdf_save", "pdf_from_pictures", "pdf_add_picture", "pdf_replace", "pdf_pages",
    "pdf_add_mark", "pdf_add_text", "pdf_export_text", "pdf_export_pictures"};

struct Fixture {
  std::shared_ptr<FakeEngine> fake = std::make_shared<FakeEngine>();
  std::shared_ptr<AppCore> core = fake_core(fake);
  Reply run(std::string_view cmd, std::string_view args) { return call(*core, cmd, args); }
  bool engine_started() {
    std::lock_guard<std::mutex> hold(core->engine.jobs_lock);
    return core->engine.jobs.has_value();
  }
};

TEST(Dispatch, UnknownNamesAreNamedBackWhateverTheArguments) {
  Fixture f;
  for (const char* name : {"PDF_OPEN", "pdf_open ", "", "api", "Busy"}) {
    Reply reply = dispatch_command(*f.core, name, JsonValue("not even an object"));
    EXPECT_EQ(error_of(reply), std::string("Unknown command ") + name);
  }
  EXPECT_FALSE(f.engine_started());
}

TEST(Dispatch, BadArgumentsAnswerTheReaderAndTouchNothing) {
  Fixture f;
  for (const auto& [cmd, args] : valid_args()) {
    for (const char* bad : {"null", "[]", "{}", "\"x\"", "7"}) {
      Reply reply = f.run(cmd, bad);
      EXPECT_EQ(error_of(reply).rfind("Bad request: ", 0), 0u) << cmd << " " << bad << ": " << json_text(reply);
    }
  }
  EXPECT_EQ(f.core->engine.next_document_number.load(), 1u);
  EXPECT_EQ(f.core->engine.changing->load(), 0u);
  EXPECT_FALSE(f.engine_started());
  EXPECT_TRUE(f.fake->seen().empty());
}

TEST(Dispatch, CommandsWithoutArgumentsIgnoreThem) {
  Fixture f;
  for (const char* cmd : {"busy", "app_info", "open_requests", "pdf_docs"}) {
    std::string first = json_text(f.run(cmd, "{}"));
    for (const char* args : {"null", "3", "[1,2]", "\"x\""}) {
      EXPECT_EQ(json_text(f.run(cmd, args)), first) << cmd << " " << args;
    }
  }
}

TEST(Dispatch, DocsAndCloseBeforeTheEngineRunsAnswerWithoutStartingIt) {
  Fixture f;
  EXPECT_EQ(json_text(f.run("pdf_docs", "{}")), "[]");
  EXPECT_EQ(json_text(f.run("pdf_close", R"({"id":"pdf_9"})")), "null");
  EXPECT_FALSE(f.engine_started());
}

TEST(Dispatch, EveryDocumentCommandReachesItsOperation) {
  Fixture f;
  ASSERT_EQ(json_text(f.run("pdf_open", R"({"path":"/docs/a.pdf"})")),
            R"({"canUndo":false,"dirty":false,"edits":0,"fresh":false,"id":"pdf_1","locked":false,"name":"a.pdf","pages":[],"path":"/docs/a.pdf","savedTo":null})");

  struct Case {
    std::string cmd;
    std::string reply;  // JSON text, "bytes: N", or "error: ..."
    std::string call;   // what the fake operation saw
  };
  const std::string doc_dirty1 = R"({"canUndo":true,"dirty":true,"edits":1,"fresh":false,"id":"pdf_1","locked":false,"name":"a.pdf","pages":[],"path":"/docs/a.pdf","savedTo":null})";
  const Case cases[] = {
      {"pdf_render", "bytes: 5", "render pdf_1 2 800"},
      {"pdf_pick", R"({"block":null,"why":"No text there."})", "pick pdf_1 0 point"},
      {"pdf_add_mark", R"({"doc":)" + doc_dirty1 + R"(,"note":null})", "mark pdf_1 page 1 kind 0"},
      {"pdf_add_picture", "", "add_picture pdf_1 page 0 file /p/photo.png"},
      {"pdf_replace", "", "replace pdf_1 1 lines"},
      {"pdf_pages", "", "pages pdf_1 tool 0"},
      {"pdf_add_text", "", "text pdf_1 page 0 Hi"},
      {"pdf_undo", "", "undo pdf_1"},
      {"pdf_save", "", "save pdf_1 /docs/saved.pdf"},
      {"pdf_export_pictures", R"({"files":["/o/page 1.jpg","/o/one.jpg"]})", "export pictures pdf_1 jpg 600"},
  };
  auto args = valid_args();
  for (const Case& c : cases) {
    Reply reply = f.run(c.cmd, args[c.cmd]);
    if (!c.reply.empty()) {
      EXPECT_EQ(json_text(reply), c.reply) << c.cmd;
    }
    EXPECT_FALSE(reply.is_error()) << c.cmd << ": " << json_text(reply);
    EXPECT_EQ(f.fake->seen().back(), c.call) << c.cmd;
  }
  Reply saved = f.run("pdf_save", R"({"id":"pdf_1"})");
  EXPECT_EQ(json_text(saved).rfind(R"({"doc":{"canUndo":true,"dirty":false,"edits":6,)", 0), 0u) << json_text(saved);
  EXPECT_EQ(f.fake->seen().back(), "save pdf_1 (default)");

  EXPECT_EQ(json_text(f.run("pdf_close", R"({"id":"pdf_1"})")), "null");
  EXPECT_EQ(json_text(f.run("pdf_docs", "{}")), "[]");
  EXPECT_EQ(json_text(f.run("pdf_close", R"({"id":"never"})")), "null");
}

TEST(Dispatch, AClosedOrUnknownDocumentLeavesTheCountersRight) {
  Fixture f;
  auto args = valid_args();
  for (const std::string& cmd : kChanging) {
    Reply reply = f.run(cmd, args[cmd]);
    EXPECT_EQ(error_of(reply), "That PDF is not open any more.") << cmd;
    EXPECT_EQ(f.core->engine.changing->load(), 0u) << cmd;
    EXPECT_EQ(f.core->engine.unsaved->load(), 0u) << cmd;
  }
}

TEST(Dispatch, IdsAreDrawnOnlyByOpeningAndNeverReused) {
  Fixture f;
  EXPECT_EQ(error_of(f.run("pdf_open", R"({"path":"/docs/bad.pdf"})")), "This file is not a PDF that can be read.");
  Reply second = f.run("pdf_open", R"({"path":"/docs/b.pdf","password":"pw"})");
  EXPECT_NE(json_text(second).find(R"("id":"pdf_2")"), std::string::npos) << json_text(second);
  EXPECT_EQ(f.fake->seen().back(), "open pdf_2 /docs/b.pdf password=pw");
  f.run("pdf_render", R"({"id":"pdf_2","page":0,"width":10})");
  EXPECT_EQ(f.core->engine.next_document_number.load(), 3u);
}

TEST(Dispatch, ConcurrentOpensGetDistinctIds) {
  Fixture f;
  constexpr int kThreads = 16;
  std::vector<std::thread> threads;
  std::vector<std::string> replies(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { replies[i] = json_text(f.run("pdf_open", R"({"path":"/docs/a.pdf"})")); });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> ids;
  for (const auto& reply : replies) {
    size_t at = reply.find("\"id\":\"");
    ASSERT_NE(at, std::string::npos) << reply;
    ids.insert(reply.substr(at + 6, reply.find('"', at + 6) - at - 6));
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads));
  EXPECT_EQ(ids.count("pdf_1"), 1u);
  EXPECT_EQ(ids.count("pdf_16"), 1u);
}

TEST(Dispatch, DocsAreListedByIdComparedAsBytes) {
  Fixture f;
  for (int i = 0; i < 10; ++i) f.run("pdf_open", R"({"path":"/docs/a.pdf"})");
  f.run("pdf_close", R"({"id":"pdf_3"})");
  for (int i = 4; i <= 9; ++i) f.run("pdf_close", (R"({"id":"pdf_)" + std::to_string(i) + "\"}").c_str());
  std::string listed = json_text(f.run("pdf_docs", "{}"));
  size_t one = listed.find("\"pdf_1\""), ten = listed.find("\"pdf_10\""), two = listed.find("\"pdf_2\"");
  ASSERT_NE(two, std::string::npos) << listed;
  EXPECT_LT(one, ten);
  EXPECT_LT(ten, two);
}

TEST(ChangeGuard, ChangingIsCountedWhileTheJobRunsAndUnsavedIsPublishedBeforeTheAnswer) {
  Fixture f;
  std::vector<std::pair<uint64_t, uint64_t>> seen_during;
  f.fake->during_change = [&] {
    seen_during.emplace_back(f.core->engine.changing->load(), f.core->engine.unsaved->load());
  };
  f.run("pdf_open", R"({"path":"/docs/a.pdf"})");
  EXPECT_EQ(json_text(f.run("busy", "{}")), "null");
  f.run("pdf_add_mark", valid_args()["pdf_add_mark"]);
  // Right after the answer, busy already counts the document and no change in progress.
  EXPECT_EQ(json_text(f.run("busy", "{}")), "\"a PDF has changes that are not saved yet\"");
  EXPECT_EQ(f.core->engine.changing->load(), 0u);
  ASSERT_EQ(seen_during.size(), 1u);
  EXPECT_EQ(seen_during[0], (std::pair<uint64_t, uint64_t>{1, 0}));

  f.run("pdf_open", R"({"path":"/docs/b.pdf"})");
  f.run("pdf_add_text", R"({"id":"pdf_2","page":0,"text":{"x":1,"y":2,"text":"Hi","size":12,"color":"#000000","family":"Helvetica"}})");
  EXPECT_EQ(json_text(f.run("busy", "{}")), "\"2 PDFs have changes that are not saved yet\"");
  f.run("pdf_close", R"({"id":"pdf_2"})");
  f.run("pdf_docs", "{}");  // the loop's recount after the close is visible behind the next job
  EXPECT_EQ(json_text(f.run("busy", "{}")), "\"a PDF has changes that are not saved yet\"");
  f.run("pdf_save", R"({"id":"pdf_1"})");
  f.run("pdf_docs", "{}");
  EXPECT_EQ(json_text(f.run("busy", "{}")), "null");
}

TEST(ChangeGuard, AFaultInsideAnOperationAnswersASentenceAndTheEngineGoesOn) {
  Fixture f;
  f.run("pdf_open", R"({"path":"/docs/a.pdf"})");
  f.fake->during_change = [] { throw std::runtime_error("bad state"); };
  Reply reply = f.run("pdf_pages", valid_args()["pdf_pages"]);
  EXPECT_EQ(error_of(reply), "The PDF engine could not finish this: bad state");
  EXPECT_EQ(f.core->engine.changing->load(), 0u);
  f.fake->during_change = nullptr;
  EXPECT_NE(json_text(f.run("pdf_docs", "{}")).find("pdf_1"), std::string::npos);
}

TEST(EngineStart, EveryDocumentCommandAnswersTheStartErrorUntilTheLibraryIsThere) {
  TempDir dir;
  auto fake = std::make_shared<FakeEngine>();
  fs::path library = dir.path / "libpdfium.so";
  auto core = fake_core(fake, library);
  auto args = valid_args();
  for (const std::string& cmd : kDocumentCommands) {
    if (cmd == "pdf_docs" || cmd == "pdf_close") continue;
    Reply reply = call(*core, cmd, args[cmd]);
    EXPECT_EQ(error_of(reply), "The PDF engine is not installed yet.") << cmd;
    EXPECT_EQ(core->engine.changing->load(), 0u) << cmd;
  }
  fs::copy_file(FOLVANE_FAKE_PDFIUM, library);
  EXPECT_FALSE(call(*core, "pdf_open", R"({"path":"/docs/a.pdf"})").is_error());
  // The failed opens and the picture build each drew an id.
  EXPECT_EQ(core->engine.next_document_number.load(), 4u);
}

TEST(EngineStart, ARealBindingFailureIsTheAnswer) {
  auto fake = std::make_shared<FakeEngine>();
  auto core = fake_core(fake, FOLVANE_FAKE_PDFIUM_LACKING);
  core->engine.bind_library = [](const fs::path& library) -> Expected<void, std::string> {
    auto loaded = pdf_engine::load_pdfium(library);
    if (!loaded) return unexpected(std::move(loaded).error());
    return {};
  };
  EXPECT_EQ(error_of(call(*core, "pdf_render", valid_args()["pdf_render"])),
            "The PDF engine did not start: the library lacks the function FPDFText_GetUnicode");
}

TEST(EngineStopped, EveryDocumentCommandAnswersStoppedAndRestoresChanging) {
  Fixture f;
  {
    auto [sender, receiver] = pdf_engine::make_job_queue();
    std::lock_guard<std::mutex> hold(f.core->engine.jobs_lock);
    f.core->engine.jobs.emplace(sender);
  }  // the receiver is gone: the engine thread has ended
  auto args = valid_args();
  for (const std::string& cmd : kDocumentCommands) {
    std::string arg = cmd == "pdf_docs" ? "{}" : args[cmd];
    Reply reply = f.run(cmd, arg);
    EXPECT_EQ(error_of(reply), "The PDF engine stopped.") << cmd;
    EXPECT_EQ(f.core->engine.changing->load(), 0u) << cmd;
  }
}

TEST(DocumentPreparation, FromPicturesMakesAFreshUnsavedDocumentAndCleansUp) {
  Fixture f;
  EXPECT_EQ(error_of(f.run("pdf_from_pictures", R"({"paths":[]})")), "Choose at least one picture.");
  EXPECT_EQ(f.core->engine.next_document_number.load(), 1u);

  Reply made = f.run("pdf_from_pictures", R"({"paths":["/scan/page.jpg","/scan/two.png"]})");
  EXPECT_EQ(json_text(made),
            R"({"canUndo":false,"dirty":true,"edits":0,"fresh":true,"id":"pdf_1","locked":false,"name":"page.pdf","pages":[],"path":"/scan/page.pdf","savedTo":null})");
  EXPECT_FALSE(fs::exists(from_pictures_folder("pdf_1")));
  f.run("pdf_docs", "{}");
  EXPECT_EQ(f.core->engine.unsaved->load(), 1u);

  EXPECT_EQ(error_of(f.run("pdf_from_pictures", R"({"paths":["/scan/bad.jpg"]})")),
            "Could not read the picture /scan/bad.jpg: not a picture");
  EXPECT_FALSE(fs::exists(from_pictures_folder("pdf_2")));
}

TEST(DocumentPreparation, FromPicturesFolderIsPrivateAndNeverSomeoneElses) {
  Fixture f;
  const std::string one_picture = R"({"paths":["/scan/page.jpg"]})";
  const auto mode_of = [](const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  std::atomic<unsigned> mode_in_job{0};
  f.fake->during_build = [&](const fs::path& work) { mode_in_job = mode_of(work); };
  const auto builds = [&] {
    auto seen = f.fake->seen();
    return std::count_if(seen.begin(), seen.end(), [](const std::string& c) { return c.starts_with("build"); });
  };

  ASSERT_TRUE(f.run("pdf_from_pictures", one_picture).is_json());
  EXPECT_EQ(mode_in_job.load(), 0700u);

  // A link planted where the next folder will be: refused, and nothing goes through it.
  TempDir elsewhere;
  const fs::path planted = from_pictures_folder("pdf_2");
  fs::create_directory_symlink(elsewhere.path, planted);
  EXPECT_EQ(error_of(f.run("pdf_from_pictures", one_picture)),
            "Could not create " + planted.string() + ": it is a link or belongs to another user");
  EXPECT_EQ(builds(), 1);
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_TRUE(fs::is_empty(elsewhere.path));
  fs::remove(planted);

  // Our own folder left open to everyone is taken, narrowed and removed afterwards.
  const fs::path left_behind = from_pictures_folder("pdf_3");
  fs::create_directory(left_behind);
  fs::permissions(left_behind, fs::perms::all);
  mode_in_job = 0;
  ASSERT_TRUE(f.run("pdf_from_pictures", one_picture).is_json());
  EXPECT_EQ(mode_in_job.load(), 0700u);
  EXPECT_FALSE(fs::exists(left_behind));

  if (::geteuid() == 0) {  // only root can make a folder that belongs to someone else
    const fs::path foreign = from_pictures_folder("pdf_4");
    fs::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_EQ(error_of(f.run("pdf_from_pictures", one_picture)),
              "Could not create " + foreign.string() + ": it is a link or belongs to another user");
    EXPECT_EQ(builds(), 2);
    EXPECT_TRUE(fs::is_directory(foreign));  // not ours to remove
    fs::remove(foreign);
  }
}

TEST(DocumentPreparation, AddPictureChoosesItsSource) {
  Fixture f;
  f.run("pdf_open", R"({"path":"/docs/a.pdf"})");
  std::string at = R"({"id":"pdf_1","at":)" + at_page(0);
  struct Case {
    std::string extra;
    std::string outcome;  // the call seen, or the error
  };
  const Case cases[] = {
      {R"(,"path":"/p/x.png","png":"!!!")", "add_picture pdf_1 page 0 file /p/x.png"},
      {R"(,"png":"data:image/png;base64,iVBORw0KGgo=")", "add_picture pdf_1 page 0 data 8 bytes"},
      {R"(,"png":"  iVBORw0KGgo= ")", "add_picture pdf_1 page 0 data 8 bytes"},
      {R"(,"png":"iVBO!w0KGgo=")", "That picture could not be read: Invalid symbol 33, offset 4."},
      {"", "No picture was given."},
  };
  for (const Case& c : cases) {
    Reply reply = f.run("pdf_add_picture", at + c.extra + "}");
    std::string outcome = reply.is_error() ? reply.error_sentence() : f.fake->seen().back();
    EXPECT_EQ(outcome, c.outcome) << c.extra;
    EXPECT_EQ(f.core->engine.changing->load(), 0u);
  }
}

TEST(DocumentPreparation, ExportTextWritesTheFileWithMarkAndCrLf) {
  Fixture f;
  TempDir dir;
  f.run("pdf_open", R"({"path":"/docs/a.pdf"})");
  f.fake->page_lines = {{"A", "B"}, {}};
  fs::path target = dir.path / "out.txt";
  std::ofstream(target) << "old contents that are longer";
  std::string args = R"({"id":"pdf_1","path":")" + target.native() + "\"}";
  EXPECT_EQ(json_text(f.run("pdf_export_text", args)), R"({"path":")" + target.native() + "\"}");
  std::ifstream in(target, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" "A\r\nB\r\n\r\n");
  EXPECT_EQ(f.fake->seen().back(), "read lines pdf_1");

  std::string missing = (dir.path / "no-folder" / "out.txt").native();
  EXPECT_EQ(error_of(f.run("pdf_export_text", R"({"id":"pdf_1","path":")" + missing + "\"}")),
            "Could not write " + missing + ": No such file or directory (os error 2)");
  EXPECT_EQ(error_of(f.run("pdf_export_text", R"({"id":"pdf_7","path":")" + missing + "\"}")),
            "That PDF is not open any more.");
}

TEST(OpenRequestsCommand, TakesTheWholeQueueOnce) {
  Fixture f;
  TempDir dir;
  std::ofstream(dir.path / "a.pdf") << "x";
  std::ofstream(dir.path / "b.PDF") << "x";
  queue_open_requests(*f.core, {dir.path / "a.pdf"});
  queue_open_requests(*f.core, {dir.path / "b.PDF"});
  EXPECT_EQ(json_text(f.run("open_requests", "{}")),
            "[\"" + (dir.path / "a.pdf").native() + "\",\"" + (dir.path / "b.PDF").native() + "\"]");
  EXPECT_EQ(json_text(f.run("open_requests", "{}")), "[]");
}

TEST(InlineCommands, AppInfoAndFonts) {
  Fixture f;
  std::string info = json_text(f.run("app_info", "{}"));
  EXPECT_EQ(info, R"({"dataDir":")" + f.core->data_dir.native() +
                      R"(","name":"Folvane","site":"https://folvane.app","supportEmail":"support@folvane.app","version":"1.0.0"})");
  std::string fonts = json_text(f.run("fonts", "null"));
  EXPECT_EQ(fonts.rfind(R"([{"family":"Helvetica","installed":true,"standard":true},{"family":"Times","installed":true,"standard":true},{"family":"Courier","installed":true,"standard":true})", 0), 0u) << fonts;
}

}  // namespace
}  // namespace app_core
