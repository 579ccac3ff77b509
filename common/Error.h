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

// Error numbers the callers test for, named after the engine that first
// defined them so that stored expectations keep their meaning.
namespace err {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileNotFound = 53;
inline constexpr int PermissionDenied = 70; // held by someone else
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int PrinterError = 482;
inline constexpr int NotAvailable = 438;   // member exists but is not built yet
inline constexpr int UserCancelled = 32755; // file dialog cancelled
inline constexpr int TableExists = 3010;
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int DuplicateKey = 3022;
inline constexpr int CannotFindFile = 3024;
inline constexpr int ReadOnly = 3027;
inline constexpr int UpdateWithoutEdit = 3020;
inline constexpr int TooFewParameters = 3061;
inline constexpr int FieldTooSmall = 3163;
inline constexpr int FieldAlreadyDefined = 3191;
inline constexpr int DatabaseExists = 3204;
inline constexpr int ItemNotFound = 3265;
inline constexpr int ConversionError = 3421;
inline constexpr int Syntax = 3075;
inline constexpr int EncodingFailure = 51; // internal error: text conversion
} // namespace err

} // namespace nv
