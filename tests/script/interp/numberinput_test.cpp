// Numbers no reader can hold, negative numbers and texts that are no number, fed to every
// script command and $-function that takes a number, through the interpreter: none throws or
// ends the program, and a command that refuses a number does so with its usual status.
#include <gtest/gtest.h>

#include <QFile>
#include <climits>
#include <string>
#include <vector>

#include "script/dollar/dollarcall.h"
#include "script/tables/scriptpopup.h"
#include "script/interp/scriptstatus.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"

namespace {

// Too long for 32 and for 64 bits, negative, and no number at all.
const char* const kBadNumbers[] = {"99999999999", "999999999999999999999999", "-1", "-99999999999", "abc", "", "1x"};

std::string WithNumber(std::string text, const std::string& number)
{
    for (std::size_t at; (at = text.find('N')) != std::string::npos;)
        text.replace(at, 1, number);
    return text;
}

// The command lines; N stands for the number. Each line runs in the service "s", whose popup
// menus and line file exist.
const char* const kCommandLines[] = {
    "/urlget http://host/ f.txt N done",
    "/timerN",
    "/timerN off",
    "/timerN off s",
    "/timerN in s",
    "/timerN 1 1 /echo t",
    "/timer1 N 1 /echo t",
    "/timer1 1 N /echo t",
    "/timer1 N:1 1 1 /echo t",
    "/timer1 1:N 1 1 /echo t",
    "/settimespan N",
    "/settimespan N s",
    "/srand N",
    "/readl %v N lines.txt",
    "/readk %line %number N * lines.txt",
    "/server localhost N me user real",
    "/removeatmenu u N",
    "/insertmenu u N item",
    "/setatmenu u N item",
    "/setenv port N",
    "/setenv maxbuffer N",
    "/setenv thresholdbuf N",
    "/setenv maxhistory N",
    "/setenv notifyfreq N",
    "/setenv natport N",
    "/setenv natip N",
    "/setenv socksport N",
    "/setenv socksversion N",
    "/setenv nickselectschema N",
    "/setenv usedccresume N",
    "/setenv timecr N",
    "/setchanregister N #c",
    "/resetchanregister n N",
    "/notify on nick N",
    "/notify on nick N x",
    "/ctcp ping nick N",
    "/set @a[N] x",
    "/unset @a[N]",
    "%x = N",
    "%x = N + 1",
    "%x = N - N",
    "%x = N * N",
    "%x = N / N",
    "%x = N / 0",
    "%x = -N",
    "%x = N > 1",
    "%x = N == N",
    "%x = N.5 + 1",
    "%x = 1eN + 1",
    "@a[N] = 1",
};

// The $-functions with the number where each takes one, the other arguments such that the
// number is read.
const char* const kDollarForms[] = {
    "$left(abc,N)",
    "$right(abc,N)",
    "$mid(abcdef,N)",
    "$mid(abcdef,1,N)",
    "$mid(abcdef,N,N)",
    "$chr(N)",
    "$abs(N)",
    "$rand(N,1)",
    "$rand(1,N)",
    "$rand(N,N)",
    "$rand(-N,N)",
    "$longip(N)",
    "$longip(N.1.1.1)",
    "$longip(1.1.1.N)",
    "$gettok(a b c,N,32)",
    "$gettok(a b c,-N,32)",
    "$gettok(a b c,1,N)",
    "$instok(a b c,x,N,32)",
    "$instok(a b c,x,1,N)",
    "$deltok(a b c,N,32)",
    "$replacetok(a b c,x,N,32)",
    "$findtok(a b c,b,N)",
    "$counttok(a b c,N)",
    "$addtok(a b c,d,N)",
    "$remtok(a b c,b,N)",
    "$reptok(a b c,b,x,N)",
    "$chan(N)",
    "$ntoc(N)",
    "$cton(N)",
    "$regfromnum(N)",
    "$isactivechan(N)",
    "$getatmenu(u,N)",
    "$istimeractive(N)",
    "$istimeractive(N,s)",
    "$timespan(N)",
    "$getat(lines.txt,N)",
    "$setat(lines.txt,N,x)",
    "$removeat(lines.txt,N)",
    "$insbefore(lines.txt,N,x)",
    "$insafter(lines.txt,N,x)",
    "$msgbox(text,N)",
    "$ask(prompt,default,N)",
    "$float(N,r)",
    "$float(N*2,r)",
    "$float(N/3,r)",
    "$float(N-N,r)",
    "$isnum(N)",
    "$len(N)",
    "$joinstr(%count,-,joined)",
};

class NumberInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.popups[SCRIPT_POPUP_USER].AddPopup("s", "one\r\ntwo\r\nthree\r\n");
        host.windows = {{"#a", 1, true, {"@Alice", "bob"}}, {"#b", 2, false, {}}};
        host.setting.RegisteredChannels[3] = "#reg";
        host.scriptServices = {"s"};
        host.scriptFiles = {"/nowhere/s.vsc"};
        host.scriptStates = {"on"};
        // No name server is asked: a look-up finds nothing at once.
        host.lookUp.byName = [](const std::string&, std::string&) { return false; };
        host.lookUp.byAddress = [](const std::string&, std::string&) { return false; };
        host.lookUp.waitMs = 100;
        ResetLineFile();
    }
    void TearDown() override { host.timerWnd.RemoveAllTimers(); }

    void ResetLineFile()
    {
        QFile f(home.path() + QStringLiteral("/lines.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("a\r\nb\r\nc\r\n");
    }

    // Runs the line and reports whether it threw; the status is kept.
    bool RunsWithoutThrowing(const std::string& line, int& status)
    {
        try {
            status = host.Run(line, "s");
        } catch (const std::exception& e) {
            ADD_FAILURE() << line << " threw " << e.what();
            return false;
        } catch (...) {
            ADD_FAILURE() << line << " threw";
            return false;
        }
        host.timerWnd.RemoveAllTimers();
        return true;
    }

    ScopedVeloraHome home;
    CRecordingHost host;
};

TEST_F(NumberInput, UrlGetRefusesAModeNoIntegerHolds)
{
    for (const char* number : kBadNumbers) {
        int status = 0;
        ASSERT_TRUE(RunsWithoutThrowing(WithNumber("/urlget http://host/ f.txt N done", number), status)) << number;
        EXPECT_EQ(status, SCRIPT_ERROR) << number;
    }
    // The modes that are taken still get as far as the fetch, which this host has not.
    int status = 0;
    ASSERT_TRUE(RunsWithoutThrowing("/urlget http://host/ f.txt 11 done", status));
    EXPECT_EQ(status, SCRIPT_ERROR);
}

TEST_F(NumberInput, EveryCommandThatTakesANumber)
{
    for (const char* form : kCommandLines)
        for (const char* number : kBadNumbers) {
            const std::string line = WithNumber(form, number);
            int status = 0;
            EXPECT_TRUE(RunsWithoutThrowing(line, status));
            ResetLineFile();
        }
    // A time unit too large for any wait stays a unit a timer can be started with.
    for (const char* number : kBadNumbers) {
        int status = 0;
        EXPECT_TRUE(RunsWithoutThrowing(WithNumber("/settimespan N", number), status));
        host.timerWnd.SetTimeUnit("s", INT_MAX);
        EXPECT_TRUE(RunsWithoutThrowing(WithNumber("/timer1 1 N /echo t", number), status));
        EXPECT_TRUE(RunsWithoutThrowing("/timer1", status));
    }
}

TEST_F(NumberInput, NumbersInAFunctionBody)
{
    for (const char* number : kBadNumbers) {
        host.Define("/f", WithNumber("/if (N > 1)\r\n{\r\n%y = 1\r\n}\r\n/return N", number));
        int status = 0;
        EXPECT_TRUE(RunsWithoutThrowing("/f", status)) << number;
    }
}

TEST_F(NumberInput, EveryDollarFunctionThatTakesANumber)
{
    for (const char* form : kDollarForms)
        for (const char* number : kBadNumbers) {
            host.vars.SetVariable("%count0", "s", number);
            int status = 0;
            EXPECT_TRUE(RunsWithoutThrowing("/echo " + WithNumber(form, number), status));
            ResetLineFile();
        }
}

// Every name of the $-function table, with the number in each place of one to four arguments
// and the others a number or a word.
TEST_F(NumberInput, EveryDollarNameWithANumberInEachPlace)
{
    std::vector<std::string> names;
    for (const auto* family : {&DollarTextFunctions(), &DollarResultFunctions(), &DollarWindowFunctions(),
                               &DollarServiceFunctions(), &DollarFileFunctions(), &DollarConvertFunctions()})
        for (const DollarEntry& e : *family)
            names.push_back(e.first);
    ASSERT_GT(names.size(), 50u);
    for (const std::string& name : names)
        for (const char* filler : {"1", "u"})
            for (std::size_t count = 1; count <= 4; ++count)
                for (std::size_t place = 0; place < count; ++place)
                    for (const char* number : kBadNumbers) {
                        std::string call = name + "(";
                        for (std::size_t i = 0; i < count; ++i)
                            call += std::string(i ? "," : "") + (i == place ? number : filler);
                        call += ")";
                        int status = 0;
                        EXPECT_TRUE(RunsWithoutThrowing("/echo " + call, status));
                    }
}

} // namespace
