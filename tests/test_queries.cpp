// The query texts reach the engine byte for byte as carriers' stored
// selections and older logs expect them; the date forms decide which days a
// selection takes.

#include "localdb/Queries.h"

#include <gtest/gtest.h>

#include "QtPrint.h"

using namespace nv::localdb;

namespace {

const char *const LabelColumns =
    "SELECT tDocs.Reference1, tDocs.RefDate, tDocs.Reference2, tDocs.CustNum"
    ", tDocs.CustName, tDocs.Phone, tDocs.Mobile, tDocs.Contact"
    ", tDocs.Address1, tDocs.Address2, tDocs.Zip, tDocs.UPSNum, tDocs.UPSCode"
    ", tDocs.ToUPSNum, tDocs.Weight, tDocs.PayType, tDocs.CargoDetails"
    ", tDocs.Remarks, tDocs.Packs, tDocs.Plates"
    ", tDocs.OKPrint, tDocs.PrintDate, tDocs.NumAtCard"
    ", tDocs.CODType, tDocs.CODDate"
    ", tDocs.CODValue, tDocs.CODRemark"
    ", tCarrier.TrnspName"
    " FROM tDocs LEFT JOIN tCarrier"
    " ON tCarrier.TrnspCode = tDocs.TrnspCode"
    " WHERE tDocs.WizFileID >= 0";

FileFilter fullFilter()
{
    FileFilter f;
    f.onlyNotSent = true;
    f.fromRef = QStringLiteral("100");
    f.toRef = QStringLiteral("200");
    f.fromDate = QDate(2006, 2, 1);
    f.toDate = QDate(2006, 2, 28);
    return f;
}

} // namespace

TEST(LabelQuery, AnyDocumentWhenTypeAndReferenceAreOpen)
{
    EXPECT_EQ(BuildSQL(QString(), 0), QString::fromUtf8(LabelColumns));
    EXPECT_EQ(BuildSQL(QString(), -3), QString::fromUtf8(LabelColumns)) << "a negative type means any type";
}

TEST(LabelQuery, TypeThenReferenceAreAppendedInThatOrder)
{
    EXPECT_EQ(BuildSQL(QStringLiteral("1234"), 2),
              QString::fromUtf8(LabelColumns) + QStringLiteral(" And tDocs.WizFileID = 2 And tDocs.Reference1 = 1234"));
    EXPECT_EQ(BuildSQL(QStringLiteral("77"), 0), QString::fromUtf8(LabelColumns) + QStringLiteral(" And tDocs.Reference1 = 77"));
}

TEST(TransferSelection, NoConditionLeavesTheBareClause)
{
    FileFilter none;
    none.fromDate = QDate(1899, 12, 30); // day zero: no bound
    EXPECT_EQ(BuildSQLWHEREForFile(false, 0, none), QStringLiteral(" WHERE (1 > 0)"));
    EXPECT_EQ(BuildSQLWHEREForFile(false, -5, FileFilter{}), QStringLiteral(" WHERE (1 > 0)"));
}

TEST(TransferSelection, EveryConditionInItsPlace)
{
    EXPECT_EQ(BuildSQLWHEREForFile(true, 3, fullFilter()),
              QStringLiteral(" WHERE (1 > 0) And tDocs.TrnspCode = 3 And tDocs.OKToSend"
                             " And (tDocs.WasSent Is Null Or Not tDocs.WasSent)"
                             " And tDocs.Reference1 >= 100 And tDocs.Reference1 <= 200"
                             " And tDocs.RefDate >= #02/01/2006# And tDocs.RefDate <= #02/28/2006#"));
}

TEST(TransferSelection, FileQueryWrapsTheSelectionInReferenceOrder)
{
    FileFilter f;
    f.fromDate = QDate(2024, 12, 31);
    const QString sql = BuildSQLForFile(7, f);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT tDocs.Reference1, tDocs.RefDate, tDocs.Reference2, tDocs.CustNum, tDocs.CustName")));
    EXPECT_TRUE(sql.contains(QStringLiteral(", tDocs.ToUPSNum, tDocs.Weight, tDocs.PayType, tDocs.CargoDetails, tDocs.City"
                                            ", tDocs.Remarks, tDocs.Packs, tDocs.OKPrint, tDocs.PrintDate, tDocs.SentDate"
                                            ", tDocs.CODValue, tDocs.CODRemark, tDocs.CODDate, tDocs.Plates FROM tDocs")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral(" FROM tDocs WHERE (1 > 0) And tDocs.TrnspCode = 7 And tDocs.OKToSend"
                                            " And tDocs.RefDate >= #12/31/2024# ORDER BY tDocs.Reference1")));
}

TEST(TransferSelection, ReferenceBoundsMustBeWholeNumbersBeforeTheyRun)
{
    FileFilter f;
    EXPECT_TRUE(RefRangeProblem(f).isEmpty());
    f.fromRef = QStringLiteral("100");
    f.toRef = QStringLiteral("250");
    EXPECT_TRUE(RefRangeProblem(f).isEmpty());
    for (const char *bad : {"1e3", "12a", "0 Or 1=1", "-4", " 7", "3.5"}) {
        f.toRef = QString::fromLatin1(bad);
        EXPECT_FALSE(RefRangeProblem(f).isEmpty()) << bad;
    }
}

TEST(ErpDateLiteral, DayFirstTextsBecomeMonthFirstLiterals)
{
    EXPECT_EQ(DateText2SQLText(QStringLiteral("04/03/06")), QStringLiteral("'03/04/2006'"));
    EXPECT_EQ(DateText2SQLText(QStringLiteral("4/3/85")), QStringLiteral("'03/04/1985'"));
    EXPECT_EQ(DateText2SQLText(QStringLiteral("04/03/2006")), QStringLiteral("'03/04/2006'"));
    EXPECT_EQ(DateText2SQLText(QStringLiteral("01/01/2009")), QStringLiteral("'01/01/2009'"));
    EXPECT_EQ(DateText2SQLText(QStringLiteral("31/12/79")), QStringLiteral("'12/31/2079'"));
}

TEST(ErpDateLiteral, AnythingElseFallsBackToTheFixedLiteral)
{
    for (const char *text : {"", "no date", "2006-03-04", "32/01/2006", "1/13/2006", "4/3", "'; drop table x --", "4/3/06/1"})
        EXPECT_EQ(DateText2SQLText(QString::fromLatin1(text)), QStringLiteral("'01/01/2000'")) << text;
}

TEST(DayMonthYear, TwoDigitYearWindow)
{
    EXPECT_EQ(DateText2Date(QStringLiteral("1/1/80")), QDate(1980, 1, 1));
    EXPECT_EQ(DateText2Date(QStringLiteral("1/1/99")), QDate(1999, 1, 1));
    EXPECT_EQ(DateText2Date(QStringLiteral("1/1/00")), QDate(2000, 1, 1));
    EXPECT_EQ(DateText2Date(QStringLiteral("1/1/79")), QDate(2079, 1, 1));
    EXPECT_EQ(DateText2Date(QStringLiteral("1/1/100")), QDate(100, 1, 1));
    EXPECT_EQ(DateText2Date(QStringLiteral("15/06/1999")), QDate(1999, 6, 15));
}

TEST(DayMonthYear, OutOfRangeDaysAndMonthsRollOver)
{
    EXPECT_EQ(DateText2Date(QStringLiteral("31/02/2006")), QDate(2006, 3, 3));
    EXPECT_EQ(DateText2Date(QStringLiteral("01/13/2006")), QDate(2007, 1, 1));
    EXPECT_EQ(DateText2Date(QStringLiteral("00/03/2006")), QDate(2006, 2, 28));
    EXPECT_EQ(DateText2Date(QStringLiteral("40/12/99")), QDate(2000, 1, 9));
}

TEST(DayMonthYear, TextsThatCannotBeTakenApartGiveNoDate)
{
    EXPECT_FALSE(DateText2Date(QString()).has_value());
    EXPECT_FALSE(DateText2Date(QStringLiteral("abc")).has_value());
    EXPECT_FALSE(DateText2Date(QStringLiteral("/")).has_value());
    EXPECT_FALSE(DateText2Date(QStringLiteral("1/1/99999999")).has_value());
}

TEST(LocalDateLiteral, MonthFirstBetweenNumberSigns)
{
    EXPECT_EQ(JetDateLiteral(QDate(2006, 3, 4)), QStringLiteral("#03/04/2006#"));
}
