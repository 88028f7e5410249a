/*
 * Starts Qt once for the whole test program and supplies the fake registry and the window fixture
 * that the other tests build on. An environment registered during static initialisation creates
 * the application before the first test runs. The fixture then writes a template wave, builds a
 * window on the fakes, loads it and waits until it is exposed.
 */
#include "ui_fakes.h"

#include <QTest>

#include "ui/classic_style.h"
#include "ui/look.h"
#include "ui/picture_box.h"

namespace kivora::ui::testing {

namespace {

// One QApplication for the whole test program, as Qt requires.
class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    app_ = std::make_unique<QApplication>(argc_, argv_);
    InstallClassicStyle();
    RegisterFontSubstitutions();
    QApplication::setFont(InterfaceFont());
  }
  void TearDown() override { app_.reset(); }

 private:
  // QApplication keeps references to argc and argv, so they are members declared before it and
  // outlive it.
  int argc_ = 1;
  char name_[16] = "kivora-ui-tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// GoogleTest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Holds references into the registry's map, so the registry and the opened entry must outlive the
// key. Its lifetime is counted in openKeys, which lets a test see a key left open.
class FakeKey final : public platform::RegistryKey {
 public:
  FakeKey(FakeRegistry& registry, const std::map<std::string, FakeRegistry::Value>& values)
      : registry_(registry), values_(values) {
    ++registry_.openKeys;
  }
  ~FakeKey() override { --registry_.openKeys; }
  // An unknown name and a buffer that is too small both give nullopt; a value of exactly the
  // buffer's size still fits.
  std::optional<platform::ValueInfo> QueryValue(std::string_view name, std::span<std::uint8_t> buffer) override {
    const auto found = values_.find(std::string(name));
    if (found == values_.end() || found->second.bytes.size() > buffer.size()) return std::nullopt;
    std::copy(found->second.bytes.begin(), found->second.bytes.end(), buffer.begin());
    return platform::ValueInfo{found->second.type, found->second.bytes.size()};
  }

 private:
  FakeRegistry& registry_;
  const std::map<std::string, FakeRegistry::Value>& values_;
};

}  // namespace

std::unique_ptr<platform::RegistryKey> FakeRegistry::OpenKey(platform::RegistryRoot, std::string_view path,
                                                             std::uint32_t access) {
  // Recorded before the throw and the lookup, so failed attempts show up too.
  opened.emplace_back(path);
  accessMasks.push_back(access);
  if (throwOnOpen) throw std::runtime_error("registry unavailable");
  const auto found = keys.find(std::string(path));
  if (found == keys.end()) return nullptr;
  return std::make_unique<FakeKey>(*this, found->second);
}

void WindowFixture::SetUp() {
  templatePath = dir.path() / "wav.wav";
  sound::WriteWaveFile(templatePath, sound::kDefaultWaveFormat, std::vector<std::uint8_t>(11025, 128));
  openDevice = [this] { return std::make_unique<test_support::LentSoundDevice>(device); };
  MakeWindow();
  ASSERT_TRUE(form->Load());
  // Painting "at once" needs a window the platform has exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void WindowFixture::MakeWindow() {
  // openDevice is looked up when the window asks for a device, so a test can replace it
  // beforehand.
  form = std::make_unique<Form1>(Form1Services{.openSoundDevice = [this] { return openDevice(); },
                                               .templatePath = templatePath,
                                               .clock = clock,
                                               .saveDialog = saveDialog,
                                               .messages = messages,
                                               .registry = registry,
                                               .files = files,
                                               .launcher = launcher});
}

// Destroys the window while a derived fixture's members, which its callbacks may use, still exist.
void WindowFixture::TearDown() { form.reset(); }

QImage Expected(const Form1& form, const std::function<void(PreviewCanvas&)>& draw) {
  PreviewCanvas canvas(form.Picture1->Image().size(), form.Picture1->Canvas().Font());
  draw(canvas);
  return canvas.Image();
}

}  // namespace kivora::ui::testing
