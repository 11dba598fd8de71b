#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include "imaging/contracts/module_contract.h"
#include "imaging/contracts/photo_finder_entry.h"
#include "modules/photo_finder/photo_finder.h"
#include "platform/error.h"
#include "platform/run_time_module.h"
#include "session/loaders/photo_finder_module.h"
#include "support/photo_sheet.h"

namespace zubrelt {
namespace {

std::string FakeModule(const char* stamp) {
  return std::string(ZUBRELT_FAKE_MODULES) + "/fake_finder_" + stamp + ".so";
}

std::string BuiltModule(const char* name) { return std::string(ZUBRELT_MODULES) + "/" + name; }

// The file the fake modules write each call into, for as long as it lives.
class CallLog {
 public:
  CallLog() : path_(folder_.filePath(QStringLiteral("calls"))) {
    setenv("ZUBRELT_FAKE_MODULE_CALLS", path_.toLocal8Bit().constData(), 1);
  }
  ~CallLog() { unsetenv("ZUBRELT_FAKE_MODULE_CALLS"); }
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  QByteArray Calls() const {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private:
  QTemporaryDir folder_;
  QString path_;
};

// A picture that tells the fake module what to throw ("error", "exception",
// "other"; nothing for a plain answer).
QImage AskingFor(const char* failure) {
  QImage picture(48, 64, QImage::Format_RGB888);
  picture.fill(Qt::white);
  if (failure != nullptr) {
    picture.setText(QStringLiteral("fake"), QString::fromLatin1(failure));
  }
  return picture;
}

QString ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.text();
  }
  ADD_FAILURE() << "no Error";
  return QString();
}

struct RefusalCase {
  const char* stamp;
  QString reason;
};

// The module's stamp is read before anything else of it: one of another
// contract or build, or without a stamp, is refused with the reason after
// the module's path, and neither of its entries is ever called.
TEST(ModuleContract, AModuleOfAnotherBuildIsRefusedAndNeverCalled) {
  const RefusalCase cases[] = {
      {.stamp = "wrong_version",
       .reason = QStringLiteral("模块的接口版本是 %1，程序的是 %2")
                     .arg(kModuleContractVersion + 1)
                     .arg(kModuleContractVersion)},
      {.stamp = "other_build",
       .reason = QStringLiteral("模块和程序不是同一次构建的（模块：another build；程序：") +
                 QString::fromUtf8(kModuleBuild) + QStringLiteral("）")},
      {.stamp = "no_stamp",
       .reason = QStringLiteral("不是本程序的模块（没有 zubrelt_module_stamp）")},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.stamp);
    const CallLog log;
    const std::string path = FakeModule(c.stamp);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << path;
    const RunTimeEntry finder(path, kFindPhotosEntryName, kModuleStamp);
    const RunTimeEntry measurer(path, kMeasureHeadEntryName, kModuleStamp);
    EXPECT_EQ(finder.As<FindPhotosEntry>(), nullptr);
    EXPECT_EQ(measurer.As<MeasureHeadEntry>(), nullptr);
    const QString expected = QStringLiteral("不能载入 ") + QString::fromStdString(path) +
                             QStringLiteral("：") + c.reason;
    EXPECT_EQ(ErrorOf([&] { FindPhotosThrough(finder, AskingFor(nullptr)); }), expected);
    EXPECT_EQ(ErrorOf([&] { MeasureHeadThrough(measurer, AskingFor(nullptr)); }), expected);
    EXPECT_EQ(log.Calls(), QByteArray());
  }
}

// The same fake with this build's stamp is called, and its answer handed
// over: what tells the refused ones were never called.
TEST(ModuleContract, AModuleOfThisBuildIsCalled) {
  const CallLog log;
  const RunTimeEntry finder(FakeModule("right"), kFindPhotosEntryName, kModuleStamp);
  const RunTimeEntry measurer(FakeModule("right"), kMeasureHeadEntryName, kModuleStamp);
  const std::vector<FoundPhoto> found = FindPhotosThrough(finder, AskingFor(nullptr));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Centre.X, 12);
  EXPECT_EQ(found[0].Centre.Y, 34);
  EXPECT_EQ(MeasureHeadThrough(measurer, AskingFor(nullptr)).Faces, 1);
  EXPECT_EQ(log.Calls(), QByteArray("zubrelt_find_photos\nzubrelt_measure_head\n"));
}

// A module of this build that lacks an entry says which.
TEST(ModuleContract, AMissingEntryIsNamed) {
  const std::string path = FakeModule("right");
  const RunTimeEntry missing(path, "zubrelt_read_labels", kModuleStamp);
  EXPECT_EQ(ErrorOf([&] { missing.ThrowIfMissing(); }),
            QStringLiteral("不能载入 ") + QString::fromStdString(path) +
                QStringLiteral("：no entry zubrelt_read_labels"));
}

struct OutcomeCase {
  const char* failure;
  EntryStatus status;
  const char* text;
};

// Whatever an entry's work throws stays in the module and comes back as its
// outcome: the status and the text.
TEST(ModuleContract, WhatAnEntryThrowsComesBackAsItsOutcome) {
  const OutcomeCase cases[] = {
      {.failure = nullptr, .status = EntryStatus::Done, .text = nullptr},
      {.failure = "error", .status = EntryStatus::Error, .text = "假模块：出错了"},
      {.failure = "exception", .status = EntryStatus::Exception, .text = "fake module: exception"},
      {.failure = "other",
       .status = EntryStatus::Exception,
       .text = "an exception of unknown type"},
  };
  const RunTimeEntry finder(FakeModule("right"), kFindPhotosEntryName, kModuleStamp);
  const auto find = finder.As<FindPhotosEntry>();
  ASSERT_NE(find, nullptr);
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.failure != nullptr ? c.failure : "none");
    const QImage sheet = AskingFor(c.failure);
    std::vector<FoundPhoto> found;
    const EntryOutcome outcome = find(&sheet, &found);
    EXPECT_EQ(outcome.status, c.status);
    if (c.text == nullptr) {
      EXPECT_EQ(outcome.text, nullptr);
      EXPECT_EQ(found.size(), 1u);
    } else {
      ASSERT_NE(outcome.text, nullptr);
      EXPECT_STREQ(outcome.text, c.text);
      EXPECT_TRUE(found.empty());
    }
  }
}

// The loaders make of a failed outcome what the caller met when the module
// threw straight into it: the finder's Error stays one and any other failure
// a standard exception with its text; every failure of the head measure is
// an Error with the module's text.
TEST(ModuleContract, TheLoadersGiveAFailureAsTheModuleThrewIt) {
  const RunTimeEntry finder(FakeModule("right"), kFindPhotosEntryName, kModuleStamp);
  const RunTimeEntry measurer(FakeModule("right"), kMeasureHeadEntryName, kModuleStamp);
  EXPECT_EQ(ErrorOf([&] { FindPhotosThrough(finder, AskingFor("error")); }),
            QStringLiteral("假模块：出错了"));
  try {
    FindPhotosThrough(finder, AskingFor("exception"));
    ADD_FAILURE() << "no exception";
  } catch (const Error& error) {
    ADD_FAILURE() << "an Error: " << error.what();
  } catch (const std::exception& exception) {
    EXPECT_STREQ(exception.what(), "fake module: exception");
  }
  EXPECT_EQ(ErrorOf([&] { MeasureHeadThrough(measurer, AskingFor("error")); }),
            QStringLiteral("假模块：出错了"));
  EXPECT_EQ(ErrorOf([&] { MeasureHeadThrough(measurer, AskingFor("exception")); }),
            QStringLiteral("fake module: exception"));
}

void ExpectSamePhotos(const std::vector<FoundPhoto>& loaded,
                      const std::vector<FoundPhoto>& direct) {
  ASSERT_EQ(loaded.size(), direct.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded[i].Centre.X, direct[i].Centre.X);
    EXPECT_EQ(loaded[i].Centre.Y, direct[i].Centre.Y);
    EXPECT_EQ(loaded[i].Width, direct[i].Width);
    EXPECT_EQ(loaded[i].Height, direct[i].Height);
    EXPECT_EQ(loaded[i].AngleDegrees, direct[i].AngleDegrees);
    for (std::size_t k = 0; k < direct[i].Corners.size(); ++k) {
      EXPECT_EQ(loaded[i].Corners[k].X, direct[i].Corners[k].X);
      EXPECT_EQ(loaded[i].Corners[k].Y, direct[i].Corners[k].Y);
    }
    EXPECT_EQ(loaded[i].Box, direct[i].Box);
  }
}

// The module this build makes is accepted, and finds through its entry what
// the finder linked into the tests finds, to the bit (the head measure: in
// head_finder_test.cpp).
TEST(ModuleContract, TheBuiltFinderModuleFindsAsTheLinkedFinder) {
  const RunTimeEntry finder(BuiltModule("zubrelt_photo_finder.so"), kFindPhotosEntryName,
                            kModuleStamp);
  finder.ThrowIfMissing();
  const sheets::Sheet sheet = test::FourPhotoSheet();
  const std::vector<FoundPhoto> direct = FindPhotos(sheet.image);
  EXPECT_EQ(direct.size(), 4u);
  ExpectSamePhotos(FindPhotosThrough(finder, sheet.image), direct);
}

}  // namespace
}  // namespace zubrelt
