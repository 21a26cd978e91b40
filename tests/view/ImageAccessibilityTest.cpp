/*
 * Checks the words that describe a picture and how TImage passes them, with the picture's size and
 * place, to assistive tools. DescribePicture is tried on its own first, for bitmaps and for plain
 * QImages. The other tests go through Qt's accessibility interfaces of a live view, changing its
 * picture or placement and asking again, and finally count the events that announce a change.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "support/GuiHelpers.h"
#include "view/Image.h"
#include "view/PictureDescription.h"

namespace {

// Either side may be 0, which gives a bitmap with a format but no pixels.
TBitmap MakeBitmap(TPixelFormat format, std::int32_t width, std::int32_t height) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(width, height);
  return bitmap;
}

TEST(PictureDescription, SaysTheSizeAndTheKindOfPicture) {
  TBitmap alpha = MakeBitmap(TPixelFormat::pf32bit, 3, 2);
  alpha.SetAlphaChannel(true);
  TBitmap custom;
  // Three masks of ten bits each, at bits 20 to 29, 10 to 19 and 0 to 9, with none for the fourth.
  // The layout must be described as custom although it has 32 bits, like pf32bit.
  custom.SetCustomFormat(32, {0x3FF00000, 0xFFC00, 0x3FF, 0});
  custom.SetSize(1, 1);
  const struct {
    const char* name;
    TBitmap bitmap;
    const char* description;
  } kCases[] = {
      {"nothing", TBitmap(), "No picture"},
      {"no rows", MakeBitmap(TPixelFormat::pf24bit, 5, 0), "No picture"},
      {"no columns", MakeBitmap(TPixelFormat::pf8bit, 0, 5), "No picture"},
      {"display format", MakeBitmap(TPixelFormat::pfDevice, 2, 2),
       "2 \u00D7 2 pixels, display format"},
      {"1 bit", MakeBitmap(TPixelFormat::pf1bit, 1, 1), "1 \u00D7 1 pixels, 1-bit paletted"},
      {"4 bits", MakeBitmap(TPixelFormat::pf4bit, 9, 3), "9 \u00D7 3 pixels, 4-bit paletted"},
      {"8 bits", MakeBitmap(TPixelFormat::pf8bit, 127, 64), "127 \u00D7 64 pixels, 8-bit paletted"},
      {"15 bits", MakeBitmap(TPixelFormat::pf15bit, 4, 4), "4 \u00D7 4 pixels, 15-bit colour"},
      {"16 bits", MakeBitmap(TPixelFormat::pf16bit, 4, 4), "4 \u00D7 4 pixels, 16-bit colour"},
      {"24 bits", MakeBitmap(TPixelFormat::pf24bit, 640, 480),
       "640 \u00D7 480 pixels, 24-bit colour"},
      {"32 bits", MakeBitmap(TPixelFormat::pf32bit, 3, 2), "3 \u00D7 2 pixels, 32-bit colour"},
      {"32 bits with alpha", alpha, "3 \u00D7 2 pixels, 32-bit colour with transparency"},
      {"masks", custom, "1 \u00D7 1 pixels, 32-bit custom layout"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The multiplication sign takes two bytes in UTF-8, so the expected text has to be decoded as
    // such.
    EXPECT_EQ(DescribePicture(c.bitmap), QString::fromUtf8(c.description));
  }
  // For a QImage the description stops at the size: even a format with alpha adds nothing to it.
  EXPECT_EQ(DescribePicture(QImage()), QStringLiteral("No picture"));
  EXPECT_EQ(DescribePicture(QImage(16, 32, QImage::Format_ARGB32)),
            QStringLiteral("16 \u00D7 32 pixels"));
}

TEST(ImageAccessibility, TheViewIsAnImageDescribedByItsPicture) {
  TImage view;
  view.setAccessibleName(QStringLiteral("Picture"));
  view.resize(300, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The interfaces are fetched once and used for all the pictures below, so their answers must
  // come from the view's current state.
  const auto [accessible, image] = AccessibleImage(&view);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Graphic);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Picture"));

  const struct {
    const char* name;
    TBitmap bitmap;
    const char* description;
  } kCases[] = {
      {"a picture", MakeBitmap(TPixelFormat::pf8bit, 127, 64),
       "127 \u00D7 64 pixels, 8-bit paletted"},
      {"another", MakeBitmap(TPixelFormat::pf24bit, 64, 127),
       "64 \u00D7 127 pixels, 24-bit colour"},
      {"nothing again", TBitmap(), "No picture"},
  };
  // Asked before any picture is assigned; the last case returns to this text after two real
  // pictures.
  EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("No picture"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    view.Picture().AssignBitmap(c.bitmap);
    EXPECT_EQ(accessible->text(QAccessible::Description), QString::fromUtf8(c.description));
    EXPECT_EQ(image->imageDescription(), QString::fromUtf8(c.description));
    EXPECT_EQ(image->imageSize(), QSize(c.bitmap.Width(), c.bitmap.Height()));
    // Neither centred nor stretched, the picture starts at the view's top-left corner, whatever
    // its size.
    EXPECT_EQ(image->imagePosition(), view.mapToGlobal(QPoint(0, 0)));
  }
}

TEST(ImageAccessibility, TheImageIsWhereThePictureIsDrawn) {
  TImage view;
  view.resize(300, 200);
  view.show();
  view.Picture().AssignBitmap(MakeBitmap(TPixelFormat::pf24bit, 100, 50));
  const auto [accessible, image] = AccessibleImage(&view);
  ASSERT_NE(image, nullptr);
  view.SetCenter(true);
  // Half of the space left over on each axis: (300 - 100) / 2 = 100 across and (200 - 50) / 2 = 75
  // down.
  EXPECT_EQ(image->imagePosition(), view.mapToGlobal(QPoint(100, 75)));
  EXPECT_EQ(image->imageSize(), QSize(100, 50));
  // Centring is still on, but a stretched picture fills the whole view, so the offset falls back
  // to 0,0 and the size becomes that of the view.
  view.SetStretch(true);
  EXPECT_EQ(image->imagePosition(), view.mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(image->imageSize(), QSize(300, 200));
}

TEST(ImageAccessibility, EveryNewPictureIsAnnounced) {
  TImage view;
  view.show();
  // Created after the view is shown, so that the counts start with the first assignment.
  const TAccessibleEventRecorder events;
  const TBitmap bitmap = MakeBitmap(TPixelFormat::pf8bit, 8, 8);
  view.Picture().AssignBitmap(bitmap);
  EXPECT_EQ(events.Count(&view, QAccessible::DescriptionChanged), 1);
  // A mirrored picture reads as before, but the listener hears that the command ran.
  view.Picture().AssignBitmap(bitmap);
  // The same bitmap again, with the same description: the count must still rise from 1 to 2, so an
  // unchanged text is no reason to leave out the event.
  EXPECT_EQ(events.Count(&view, QAccessible::DescriptionChanged), 2);
}

}  // namespace
