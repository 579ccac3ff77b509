#pragma once
// The one error type that travels up through every layer. Callers decide what
// the clerk sees; most show `description` in a message box, a few compare
// `number` (3022 duplicate key, 3010 table exists, 3191 field defined).

#include <QString>
#include <exception>
#include <string>

namespace nv {

class Error : public std::exception {
public:
    Error(int number, QString description)
        : number_(number), description_(std::move(description)),
          what_(description_.toStdString()) {}

    int number() const noexcept { return number_; }
    const QString &description() const noexcept { return description_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    std::string what_;
};

// Every error number the desk raises or tests for, in one table. The numbers
// are the ones the original runtime and engine gave, so that stored
// expectations and callers comparing `number()` keep their meaning; a raise
// always names its number from here.
namespace err {
inline constexpr int ErpFailure = -2147467259; // the ERP client's generic provider error
// Runtime errors.
inline constexpr int Generic = 1;           // host-level failure with its own text
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int TypeMismatch = 13;
inline constexpr int InternalError = 51;    // also: a text that cannot be encoded
inline constexpr int EncodingFailure = InternalError;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEndOfFile = 62; // a file that could not be read to its end
inline constexpr int PermissionDenied = 70; // held by someone else
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int NotAvailable = 438;    // member exists but is not built yet
inline constexpr int MailSendFailed = 440;
inline constexpr int MailUnresolvedAddress = 441;
inline constexpr int PrinterError = 482;
inline constexpr int UserCancelled = 32755; // file dialog cancelled
// Database engine errors.
inline constexpr int EngineFailure = 3000;  // the engine's own text follows
inline constexpr int InvalidArgument = 3001;
inline constexpr int TableExists = 3010;
inline constexpr int UpdateWithoutEdit = 3020;
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int DuplicateKey = 3022;
inline constexpr int CannotFindFile = 3024;
inline constexpr int ReadOnly = 3027;
inline constexpr int TooFewParameters = 3061;
inline constexpr int CannotExecuteSelect = 3065;
inline constexpr int Syntax = 3075;
inline constexpr int InvalidStatement = 3129;
inline constexpr int TextAfterStatement = 3142;
inline constexpr int ServerUnreachable = 3151; // the log's server, named without its password
inline constexpr int FieldTooSmall = 3163;
inline constexpr int FieldNotUpdatable = 3164;
inline constexpr int RecordDeleted = 3167;
inline constexpr int FieldAlreadyDefined = 3191;
inline constexpr int DatabaseExists = 3204;
inline constexpr int InvalidFieldType = 3259;
inline constexpr int NoFieldDefined = 3264;
inline constexpr int ItemNotFound = 3265;
inline constexpr int PrimaryKeyExists = 3283;
inline constexpr int IndexExists = 3284;
inline constexpr int ObjectInvalid = 3420;
inline constexpr int ConversionError = 3421;
} // namespace err

} // namespace nv
