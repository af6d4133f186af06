#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/tick.h"
#include "runtime/dialogs.h"
#include "support/store.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundToTick, WorkedValues) {
    const std::pair<float, float> cases[] = {
        {5.364f, 5.36f},   {5.365f, 5.37f},   {5.3641f, 5.37f},  {9.995f, 9.95f},   {12.32f, 12.3f},
        {12.33f, 12.35f},  {12.38f, 12.35f},  {49.995f, 50.f},   {57.34f, 57.3f},   {57.345f, 57.4f},
        {99.99f, 100.f},   {123.2f, 123.f},   {123.25f, 123.5f}, {123.6f, 123.5f},  {123.7f, 123.5f},
        {123.75f, 124.f},  {567.4f, 567.f},   {567.41f, 568.f},  {999.995f, 995.f}, {1231.5f, 1230.f},
        {1232.1f, 1235.f}, {1239.9f, 1235.f}, {1238.f, 1238.f},  {-1.5f, 0.f},      {10.f, 10.f},
        {9.99f, 9.99f},    {10.02f, 10.f},    {10.03f, 10.05f},  {150.7f, 150.5f},  {150.71f, 151.f},
        {150.2f, 150.f},   {150.21f, 150.5f}, {750.4f, 750.f},   {750.41f, 751.f},  {1002.1f, 1005.f},
        {1007.9f, 1005.f}, {0.004f, 0.f},     {0.005f, 0.01f},
    };
    for (auto [in, want] : cases)
        EXPECT_FLOAT_EQ(RoundToTick(in), want) << in;
}

TEST(GetOver, NewestBarOrZerosWithMessage) {
    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    BarRecord none = GetOver(QStringLiteral("2330"));
    EXPECT_EQ(none.key(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.endsWith(QStringLiteral("2330.KD 檔案不存在！   ")));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("GetOver"));

    folder.writeBars(QStringLiteral("2330"), 1, makeDailyBars(17, 1151211));
    BarRecord b = GetOver(QStringLiteral("2330"));
    EXPECT_EQ(b.key(), 1151211);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

} // namespace
