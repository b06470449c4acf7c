#include <openssl/x509.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FileWatch.h"
#include "OrnPackageFixture.h"
#include "VerifyAppPackage.h"

namespace {

using namespace OrnPackage;
using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;
using TestSupport::ToPem;

TEST_F(OrnPackageTest, MakesKeysAndASignedPackage) {
    EXPECT_THAT(Output({"keygen", folder_.string(), "--type", "ecdsa"}),
                ElementsAre("wrote " + Path("ca.key"), "wrote " + Path("ca.crt"), "wrote " + Path("developer.key"),
                            "wrote " + Path("developer.crt")));
    EXPECT_THAT(Output(SignCommand()), ElementsAre("signed 2 files, 12 bytes"));
    EXPECT_THAT(Output(VerifyCommand()), ElementsAre("Signature OK"));
    // And by the device itself.
    EXPECT_EQ(Zandrel::VerifyAppPackage(Path("app/appfiles.xml"), Path("ca.crt")),
              Zandrel::VerificationResult::SignatureOk);
}

TEST_F(OrnPackageTest, RsaIsTheDefaultAndWorksToo) {
    Output({"keygen", folder_.string()});
    Output(SignCommand());
    EXPECT_THAT(Output({"show", App()}), testing::Contains("Key        RSA, 3072 bits"));
}

TEST_F(OrnPackageTest, FilesOfTheWorkingDirectoryAreTheDefault) {
    const auto run = [this](const Words& arguments) {
        Words words{"-C", folder_.string(), ORN_PACKAGE_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        ChildProcess program("/usr/bin/env", words);
        EXPECT_EQ(program.WaitForExit(RunLimit).value_or(ExitStatus()), ExitStatus::Exited(0));
        EXPECT_THAT(program.GetErrorLines(), IsEmpty());
        return program.GetOutputLines();
    };
    EXPECT_THAT(run({"keygen", "--type", "ecdsa"}),
                ElementsAre("wrote ca.key", "wrote ca.crt", "wrote developer.key", "wrote developer.crt"));
    EXPECT_THAT(run({"sign", "app"}), ElementsAre("signed 2 files, 12 bytes"));
    EXPECT_THAT(run({"verify", "app"}), ElementsAre("Signature OK"));
}

TEST_F(OrnPackageTest, PackageCanBeSignedAgain) {
    MakeKeys();
    Output(SignCommand());
    WriteFile(folder_ / "app/added.dll", "more");
    EXPECT_THAT(Output(SignCommand()), ElementsAre("signed 3 files, 16 bytes"));
    EXPECT_THAT(Output(VerifyCommand()), ElementsAre("Signature OK"));
}

TEST_F(OrnPackageTest, SigningACopyOfHardLinksLeavesTheOtherPackageAsItIs) {
    MakeKeys();
    Output(SignCommand());
    filesystem::create_directory(Path("other"));
    filesystem::create_directory(Path("other/data"));
    for (const char* const name :
         {"MyApp.dll", "data/texts & more.txt", "appfiles.xml", "appfiles.xml.SHA256.sig", "sdk.crt"}) {
        filesystem::create_hard_link(folder_ / "app" / name, folder_ / "other" / name);
    }
    WriteFile(Path("app/added.dll"), "more");

    Output(SignCommand());

    EXPECT_THAT(Output(VerifyCommand()), ElementsAre("Signature OK"));
    EXPECT_THAT(Output({"verify", Path("other"), "--ca", Path("ca.crt")}), ElementsAre("Signature OK"));
}

TEST_F(OrnPackageTest, SignatureThatCannotBeWrittenLeavesTheOneThatIsThere) {
    MakeKeys();
    Output(SignCommand());

    const Outcome outcome = RunAfter("ulimit -f 0", SignCommand());

    EXPECT_EQ(outcome.status, ExitStatus::Exited(3));
    EXPECT_THAT(outcome.error,
                ElementsAre("ornpackage: cannot write " + Path("app/appfiles.xml.ornpackage") + ": File too large"));
    EXPECT_THAT(Output(VerifyCommand()), ElementsAre("Signature OK"));
}

TEST_F(OrnPackageTest, WhatAKilledRunLeftIsNotSigned) {
    MakeKeys();
    WriteFile(Path("app/sdk.crt.ornpackage"), "half of it");
    EXPECT_THAT(Output(SignCommand()), ElementsAre("signed 2 files, 12 bytes"));
    EXPECT_THAT(Output(VerifyCommand()), ElementsAre("Signature OK"));
}

TEST_F(OrnPackageTest, EmptyAppDirectoryMakesAPackageToo) {
    MakeKeys();
    filesystem::remove_all(App());
    filesystem::create_directory(App());
    EXPECT_THAT(Output(SignCommand()), ElementsAre("signed 0 files, 0 bytes"));
    EXPECT_THAT(Output(VerifyCommand()), ElementsAre("Signature OK"));
    WriteFile(folder_ / "app/MyApp.dll", "the app");
    EXPECT_THAT(Output(SignCommand()), ElementsAre("signed 1 file, 7 bytes"));
}

TEST_F(OrnPackageTest, OddNamesSurvive) {
    MakeKeys();
    for (const std::string name : {" ", "\n", "a\tb", "<>&\"'", "\xC3\xA4", "\xFF", "]]>", "&#65;", "-->"}) {
        WriteFile(folder_ / "app" / name, name);
    }
    Output(SignCommand());
    EXPECT_THAT(Output(VerifyCommand()), ElementsAre("Signature OK"));
}

TEST_F(OrnPackageTest, VerifyTellsWhatTheDeviceTells) {
    MakeKeys();
    Output(SignCommand());
    WriteFile(folder_ / "app/added.dll", "more");
    EXPECT_THAT(Errors(1, VerifyCommand()),
                ElementsAre("Found unexpected file added.dll",
                            "The application is considered corrupt due to additional files that are not in the "
                            "signed file list",
                            "The application is corrupt"));
    filesystem::remove(folder_ / "app/added.dll");

    WriteFile(folder_ / "app/MyApp.dll", "the bpp");
    EXPECT_THAT(Errors(1, VerifyCommand()),
                ElementsAre("The SHA256 sum does not match: " + Path("app/MyApp.dll"), "The application is corrupt"));

    filesystem::remove(folder_ / "app/sdk.crt");
    EXPECT_THAT(Errors(3, VerifyCommand()),
                ElementsAre("Could not open certificate file " + Path("app/sdk.crt"),
                            "The application could not be verified due to an unexpected problem"));
}

TEST_F(OrnPackageTest, NamesCannotSteerTheTerminal) {
    MakeKeys();
    Output(SignCommand());
    WriteFile(folder_ / "app" / "\x1B[2J\nSignature OK", "");
    EXPECT_EQ(Errors(1, VerifyCommand())[0], R"(Found unexpected file \u001b[2J\nSignature OK)");
}

TEST_F(OrnPackageTest, NamesWithControlsBeyondAsciiCannotEither) {
    MakeKeys();
    Output(SignCommand());
    WriteFile(folder_ / "app" / "zz\xC2\x9B[1m\xFF", "");
    EXPECT_EQ(Errors(1, VerifyCommand())[0], R"(Found unexpected file zz\u009b[1m\xff)");
}

TEST_F(OrnPackageTest, NamesInErrorsCannotSteerTheTerminal) {
    MakeKeys();
    filesystem::create_symlink("MyApp.dll", folder_ / "app" / "\x1B[2J\xC2\x9B");
    EXPECT_EQ(Error(1, SignCommand()), R"(ornpackage: \u001b[2J\u009b is no regular file: a package cannot hold it)");
    EXPECT_EQ(Error(3, {"sign", Path("none\n")}), "ornpackage: " + Path("none") + R"(\n is no directory)");
    EXPECT_EQ(Error(3, {"keygen", Path("app/MyApp.dll/\x9B")}),
              "ornpackage: cannot make " + Path("app/MyApp.dll") + R"(/\x9b: Not a directory)");
}

TEST_F(OrnPackageTest, ShowsWhatThePackageSays) {
    MakeKeys();
    Output(SignCommand());
    const Words lines = Output({"show", App()});
    ASSERT_THAT(lines, SizeIs(7));
    EXPECT_EQ(lines[0], "Developer  CN = Developer");
    EXPECT_EQ(lines[1], "Issuer     CN = Test CA");
    EXPECT_THAT(lines[2], AllOf(StartsWith("Valid      "), HasSubstr("Dec 31 23:59:59 2049 GMT")));
    EXPECT_EQ(lines[3], "Key        EC, 256 bits");
    EXPECT_EQ(lines[4], "Files      2");
    EXPECT_EQ(lines[5], "  " + TestSupport::Sha256Of("the app") + "  MyApp.dll");
    EXPECT_EQ(lines[6], "  " + TestSupport::Sha256Of("texts") + "  data/texts & more.txt");
}

TEST_F(OrnPackageTest, ShowOfNoPackageFails) {
    EXPECT_THAT(Errors(3, {"show", App()}), ElementsAre("Could not open certificate file " + Path("app/sdk.crt"),
                                                        "ornpackage: " + App() + " is no signed package"));
}

/// With a type of key that nobody has given, in the place of `1.2.840.10045.2.1`, elliptic curves.
TestSupport::Certificate WithAnUnknownKeyType(const TestSupport::Certificate& certificate) {
    const std::string known("\x06\x07\x2A\x86\x48\xCE\x3D\x02\x01");
    std::string der(static_cast<std::size_t>(i2d_X509(certificate.get(), nullptr)), '\0');
    auto* end = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(certificate.get(), &end);
    der.at(der.find(known) + known.size() - 1) = '\x7F';
    const auto* begin = reinterpret_cast<const unsigned char*>(der.data());
    return {d2i_X509(nullptr, &begin, static_cast<long>(der.size())), X509_free};
}

TEST_F(OrnPackageTest, ShowsACertificateWhoseKeyIsOfNoKnownType) {
    MakeKeys();
    Output(SignCommand());
    WriteFile(Path("app/sdk.crt"),
              ToPem(WithAnUnknownKeyType(TestSupport::MakeDeveloper(TestSupport::MakeEcKey()).certificate)));
    EXPECT_EQ(Output({"show", App()})[3], "Key        unknown");
}

TEST_F(OrnPackageTest, KeysAreSecretAndNeverOverwritten) {
    const std::vector<const char*> files{"ca.key", "ca.crt", "developer.key", "developer.crt"};
    MakeKeys();
    for (const char* const file : {"ca.key", "developer.key"}) {
        struct stat status {};
        ASSERT_EQ(stat(Path(file).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777U, 0600U) << file;
    }
    for (const char* const only : files) {
        const std::string content = ReadFile(Path(only));
        for (const char* const file : files) {
            if (file != only) {
                filesystem::remove(Path(file));
            }
        }
        EXPECT_EQ(Error(3, {"keygen", folder_.string(), "--type", "ecdsa"}),
                  "ornpackage: " + Path(only) + " exists and is not overwritten");
        for (const char* const file : files) {
            EXPECT_EQ(filesystem::exists(Path(file)), file == only) << file;
        }
        EXPECT_EQ(ReadFile(Path(only)), content);
        filesystem::remove(Path(only));
        MakeKeys();
    }
}

TEST_F(OrnPackageTest, KeysThatCannotAllBeWrittenLeaveNoFile) {
    // In 512 bytes there is room for a key and for no certificate.
    const Outcome outcome = RunAfter("ulimit -f 1", {"keygen", folder_.string(), "--type", "ecdsa"});
    EXPECT_EQ(outcome.status, ExitStatus::Exited(3));
    EXPECT_THAT(outcome.output, IsEmpty());
    EXPECT_THAT(outcome.error, testing::Contains("ornpackage: cannot write " + Path("ca.crt") + ": File too large"));
    for (const char* const name : {"ca.key", "ca.crt", "developer.key", "developer.crt"}) {
        EXPECT_FALSE(filesystem::exists(Path(name))) << name;
    }
    MakeKeys();
}

TEST_F(OrnPackageTest, CertificateThatTheDeviceRefusesSignsNothing) {
    MakeKeys();
    const TestSupport::Key key = TestSupport::MakeEcKey();
    WriteFile(Path("developer.key"), ToPem(key));
    WriteFile(Path("developer.crt"), ToPem(TestSupport::MakeDeveloper(key).certificate));
    EXPECT_THAT(Errors(1, SignCommand()),
                ElementsAre("Developer certificate check failed with return code 20, message: unable to get local "
                            "issuer certificate",
                            "The developer certificate is not derived from the official CA",
                            "ornpackage: the device would not accept the developer certificate"));
    EXPECT_FALSE(filesystem::exists(Path("app/appfiles.xml")));
}

TEST_F(OrnPackageTest, KeyOfAnotherTypeSignsNothing) {
    const auto signer = TestSupport::MakeDeveloper(TestSupport::MakeEd25519Key());
    WriteFile(Path("ca.crt"), ToPem(TestSupport::GetAuthority().certificate));
    WriteFile(Path("developer.key"), ToPem(signer.key));
    WriteFile(Path("developer.crt"), ToPem(signer.certificate));
    EXPECT_THAT(Error(1, SignCommand()),
                StartsWith("ornpackage: the device knows no signature of a key of this type: error:"));
    EXPECT_FALSE(filesystem::exists(Path("app/appfiles.xml")));
}

TEST_F(OrnPackageTest, KeyOfAnotherCertificateSignsNothing) {
    MakeKeys();
    WriteFile(Path("developer.key"), ToPem(TestSupport::MakeEcKey()));
    EXPECT_EQ(Error(1, SignCommand()), "ornpackage: the key " + Path("developer.key") +
                                           " does not belong to the certificate " + Path("developer.crt"));
}

TEST_F(OrnPackageTest, EncryptedKeyIsRefused) {
    MakeKeys();
    WriteFile(Path("developer.key"), ToPem(TestSupport::MakeEcKey(), "secret"));
    EXPECT_EQ(Error(3, SignCommand()), "ornpackage: cannot parse key file " + Path("developer.key") +
                                           ": expected a private key, PEM, not encrypted");
}

TEST_F(OrnPackageTest, PrivateKeyInsideOfTheAppIsRefused) {
    MakeKeys();
    const std::string key = ReadFile(Path("developer.key"));
    const std::string damaged = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END KEY-----\n";
    const Words contents{key, ToPem(TestSupport::MakeEcKey(), "secret"),
                         "My key:\n" + ReadFile(Path("developer.crt")) + damaged + key};
    for (const std::string& content : contents) {
        WriteFile(Path("app/data/notes.txt"), content);
        EXPECT_EQ(Error(1, SignCommand()),
                  "ornpackage: data/notes.txt holds a private key: it must not travel with the app");
        EXPECT_FALSE(filesystem::exists(Path("app/appfiles.xml")));
    }
    filesystem::remove(Path("app/data/notes.txt"));
    filesystem::rename(Path("developer.key"), Path("app/sdk.crt"));
    EXPECT_EQ(Error(1, {"sign", App(), "--key", Path("app/sdk.crt"), "--certificate", Path("developer.crt"), "--ca",
                        Path("ca.crt")}),
              "ornpackage: sdk.crt holds a private key: it must not travel with the app");
    EXPECT_EQ(ReadFile(Path("app/sdk.crt")), key);
}

TEST_F(OrnPackageTest, PrivateKeyIsFoundAnywhereInAFile) {
    MakeKeys();
    const std::string key = ReadFile(Path("developer.key"));
    const std::string spoken = "-----BEGIN PRIVATE KEY-----\nis how one begins\n";
    constexpr std::size_t Chunk = std::size_t{256} << 10;
    const Words contents{std::string(300000, '\0') + key,
                         std::string(Chunk - 100, 'a') + "\n" + key + std::string(Chunk, 'b'),
                         std::string(2 * Chunk - 100, '\n') + key, spoken + std::string(100000, 'a') + key,
                         spoken + spoken + "\xEF\xBB\xBF" + key};
    for (const std::string& content : contents) {
        WriteFile(Path("app/data/texts & more.txt"), content);
        EXPECT_EQ(Error(1, SignCommand()),
                  "ornpackage: data/texts & more.txt holds a private key: it must not travel with the app");
    }
}

TEST_F(OrnPackageTest, WhatOnlySpeaksOfKeysIsNone) {
    MakeKeys();
    WriteFile(Path("app/data/ca.crt"), ReadFile(Path("ca.crt")));
    WriteFile(Path("app/data/notes.txt"), "-----BEGIN PRIVATE KEY-----\nis how one begins\n");
    std::string words;
    while (words.size() < std::size_t{1} << 20) {
        words += "PRIVATE KEY-----\n-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----\n";
    }
    WriteFile(Path("app/data/large.txt"), words);
    Output(SignCommand());
}

class ChangedPackageTest : public OrnPackageTest {
protected:
    ChangedPackageTest() {
        MakeKeys();
        WriteFile(Path("app/large"), "");
        filesystem::resize_file(Path("app/large"), LargeSize);
    }

    /// Comes between the two looks.
    static constexpr std::uintmax_t LargeSize = std::uintmax_t{64} << 20;

    /// What `sign` says to a change after its first look at the file and before its second; none where the change came
    /// too late.
    std::optional<Outcome> SignAndChange() {
        const std::string file = Path("app/MyApp.dll");
        const FileWatch watch(file);
        ChildProcess program(ORN_PACKAGE_PROGRAM, SignCommand());
        // It looks for a private key first.
        const bool isRead = watch.WaitFor(IN_CLOSE_NOWRITE) && watch.WaitFor(IN_CLOSE_NOWRITE);
        EXPECT_TRUE(isRead);
        WriteFile(file, "changed " + std::to_string(++changes_));
        const Outcome outcome = WaitForOutcome(program);
        const bool isInTime = watch.WaitFor(IN_CLOSE_WRITE) && watch.WaitFor(IN_OPEN, std::chrono::milliseconds(0));
        return isInTime || !isRead ? std::optional<Outcome>(outcome) : std::nullopt;
    }

    void ExpectRefused(const Outcome& outcome) const {
        EXPECT_EQ(outcome.status, ExitStatus::Exited(1));
        EXPECT_THAT(outcome.output, IsEmpty());
        EXPECT_THAT(outcome.error, ElementsAre("The SHA256 sum does not match: " + Path("app/MyApp.dll"),
                                               "ornpackage: the package was changed while it was signed"));
    }

    const Words files_{"app/appfiles.xml", "app/appfiles.xml.SHA256.sig", "app/sdk.crt"};

private:
    int changes_ = 0;
};

TEST_F(ChangedPackageTest, IsNotSigned) {
    std::optional<Outcome> outcome;
    while (!outcome) {
        for (const std::string& file : files_) {
            filesystem::remove(Path(file));
        }
        outcome = SignAndChange();
    }
    ExpectRefused(*outcome);
    for (const std::string& file : files_) {
        EXPECT_FALSE(filesystem::exists(Path(file))) << file;
    }
}

TEST_F(ChangedPackageTest, KeepsTheSignatureThatItHad) {
    Output(SignCommand());
    Words before;
    std::optional<Outcome> outcome;
    while (!outcome) {
        before.clear();
        for (const std::string& file : files_) {
            before.push_back(ReadFile(Path(file)));
        }
        outcome = SignAndChange();
    }
    ExpectRefused(*outcome);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        EXPECT_EQ(ReadFile(Path(files_[i])), before[i]) << files_[i];
    }
}

TEST_F(ChangedPackageTest, SignatureThatCannotComeBackIsNamed) {
    const std::string list = Path("app/appfiles.xml");
    std::string certificate;
    std::optional<Outcome> outcome;
    while (!outcome || outcome->status == ExitStatus::Exited(0)) {  // then the change came too late
        filesystem::remove(list);
        filesystem::resize_file(Path("app/large"), LargeSize);
        Output(SignCommand());
        certificate = ReadFile(Path("app/sdk.crt"));
        const FileWatch watch(Path("app/MyApp.dll"));
        ChildProcess program(ORN_PACKAGE_PROGRAM, SignCommand());
        for (const char* const look : {"for a key", "to sign", "to check what was signed"}) {
            EXPECT_TRUE(watch.WaitFor(IN_OPEN)) << look;
        }
        filesystem::remove(list);
        filesystem::create_directory(list);
        WriteFile(Path("app/large"), "changed");  // which is being read
        outcome = WaitForOutcome(program);
    }
    EXPECT_EQ(outcome->status, ExitStatus::Exited(1));
    EXPECT_THAT(outcome->error,
                testing::Contains("ornpackage: what was there before does not come back: cannot write " + list +
                                  ": Is a directory"));
    EXPECT_EQ(ReadFile(Path("app/sdk.crt")), certificate);
}

TEST_F(OrnPackageTest, WhatNoPackageMayHoldIsRefused) {
    MakeKeys();
    filesystem::create_symlink("MyApp.dll", Path("app/link"));
    EXPECT_EQ(Error(1, SignCommand()), "ornpackage: link is no regular file: a package cannot hold it");
    filesystem::remove(Path("app/link"));
    ASSERT_EQ(mkfifo(Path("app/data/pipe").c_str(), 0600), 0);
    EXPECT_EQ(Error(1, SignCommand()), "ornpackage: data/pipe is no regular file: a package cannot hold it");
    filesystem::remove(Path("app/data/pipe"));
    filesystem::create_directory(Path("app/data/none"));
    EXPECT_EQ(Error(1, SignCommand()), "ornpackage: the directory data/none/ is empty: a package cannot hold it");
    filesystem::remove(Path("app/data/none"));
    filesystem::create_directory(Path("app/appfiles.xml"));
    EXPECT_EQ(Error(1, SignCommand()), "ornpackage: appfiles.xml is no regular file: a package cannot hold it");
    filesystem::remove(Path("app/appfiles.xml"));
    WriteFile(Path("app/large"), "");
    filesystem::resize_file(Path("app/large"), std::uintmax_t{1} << 31);
    EXPECT_EQ(Error(1, SignCommand()), "ornpackage: the package is too large: more than 256 MiB");
}

TEST_F(OrnPackageTest, MissingFilesAreReported) {
    MakeKeys();
    filesystem::remove(Path("developer.key"));
    EXPECT_EQ(Error(3, SignCommand()), "ornpackage: cannot open key file " + Path("developer.key"));
    EXPECT_EQ(Error(3, {"sign", Path("none")}), "ornpackage: " + Path("none") + " is no directory");
    EXPECT_EQ(Error(3, {"keygen", Path("app/MyApp.dll")}),
              "ornpackage: cannot make " + Path("app/MyApp.dll") + ": File exists");
}

TEST_F(OrnPackageTest, MissingCaCertificateIsAskedFor) {
    const std::string told = "ornpackage: there is no " + Path("ca.crt") + ": --ca names the certificate of the CA";
    EXPECT_EQ(Error(3, SignCommand()), told);
    EXPECT_EQ(Error(3, VerifyCommand()), told);
    EXPECT_EQ(Error(3, {"install", App(), "--ca", Path("ca.crt"), "--root", folder_.string()}), told);
}

TEST_F(OrnPackageTest, FolderThatCannotBeEnteredIsNamed) {
    MakeKeys();
    filesystem::create_symlink("loop", Path("loop"));
    Words command = SignCommand();
    command[1] = Path("loop/app");
    EXPECT_EQ(Error(3, command),
              "ornpackage: cannot look at " + Path("loop/app") + ": Too many levels of symbolic links");
}

TEST_F(OrnPackageTest, BadCommandLinesAreOneLineAndCodeTwo) {
    const auto error = [](const Words& arguments) { return Error(2, arguments); };
    EXPECT_EQ(error({}), "ornpackage: expected a command: keygen, sign, verify, install or show; see --help");
    EXPECT_EQ(error({"pack"}),
              "ornpackage: unknown command \"pack\": expected keygen, sign, verify, install or show; see --help");
    EXPECT_EQ(error({"sign"}), "ornpackage: expected sign DIR; see --help");
    EXPECT_EQ(error({"verify", "a", "b"}), "ornpackage: expected verify DIR; see --help");
    EXPECT_EQ(error({"keygen", "a", "b"}), "ornpackage: expected keygen [DIR]; see --help");
    EXPECT_EQ(error({"keygen", "--type", "dsa"}), "ornpackage: --type dsa: expected rsa or ecdsa; see --help");
    EXPECT_EQ(error({"verify", "a", "--type", "rsa"}), "ornpackage: --type does not go with this command; see --help");
    EXPECT_EQ(error({"show", "a", "--ca", "b"}), "ornpackage: --ca does not go with this command; see --help");
    EXPECT_EQ(error({"verify", "a", "--root", "b"}), "ornpackage: --root does not go with this command; see --help");
    EXPECT_EQ(error({"verify", "a", "--key", "b"}), "ornpackage: --key does not go with this command; see --help");
    EXPECT_EQ(error({"verify", "a", "--ca", ""}), "ornpackage: --ca: expected a path; see --help");
    EXPECT_EQ(error({"--unknown"}), "ornpackage: unrecognised option '--unknown'; see --help");
}

TEST_F(OrnPackageTest, HelpNamesEveryCommandAndExitCode) {
    const Words lines = Output({"--help"});
    for (const char* const part :
         {"ornpackage keygen", "ornpackage sign", "ornpackage verify", "ornpackage install", "ornpackage show",
          "  0  done", "  1  the package is corrupt", "  2  the command line", "  3  an unexpected"}) {
        EXPECT_THAT(lines, testing::Contains(HasSubstr(part)));
    }
}

/// The program with a terminal of its own.
class TerminalTest : public OrnPackageTest {
protected:
    struct TerminalOutcome {
        int status = -1;
        std::string text;
    };

    static TerminalOutcome RunOnTerminal(Words words) {
        words.insert(words.begin(), ORN_PACKAGE_PROGRAM);
        std::vector<char*> arguments;
        for (std::string& word : words) {
            arguments.push_back(word.data());
        }
        arguments.push_back(nullptr);
        int terminal = -1;
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            alarm(20);  // where it would wait for an input
            execv(arguments[0], arguments.data());
            _exit(127);
        }
        TerminalOutcome outcome;
        std::array<char, 4096> buffer{};
        ssize_t count = 0;
        while ((count = read(terminal, buffer.data(), buffer.size())) > 0) {
            outcome.text.append(buffer.data(), static_cast<std::size_t>(count));
        }
        waitpid(child, &outcome.status, 0);
        close(terminal);
        return outcome;
    }
    static constexpr const char* Scale = "0%   10   20";
};

TEST_F(TerminalTest, LargePackageHasAProgressBar) {
    MakeKeys();
    WriteFile(folder_ / "app/large", std::string(std::size_t{33} << 20, 'a'));
    const TerminalOutcome signing = RunOnTerminal(SignCommand());
    EXPECT_EQ(signing.status, 0);
    EXPECT_THAT(signing.text, AllOf(HasSubstr(Scale), HasSubstr(std::string(51, '*')), HasSubstr("signed 3 files")));
    const TerminalOutcome checking = RunOnTerminal(VerifyCommand());
    EXPECT_EQ(checking.status, 0);
    EXPECT_THAT(checking.text, AllOf(HasSubstr(Scale), HasSubstr(std::string(51, '*')), HasSubstr("Signature OK")));
    filesystem::create_directory(Path("root"));
    const TerminalOutcome installation = RunOnTerminal(InstallCommand());
    EXPECT_EQ(installation.status, 0);
    EXPECT_THAT(installation.text,
                AllOf(HasSubstr(Scale), HasSubstr(std::string(51, '*')), HasSubstr("installed in ")));
    // Elsewhere there is none.
    EXPECT_THAT(Run(VerifyCommand()).error, IsEmpty());
}

TEST_F(TerminalTest, SmallPackageHasNone) {
    MakeKeys();
    EXPECT_EQ(RunOnTerminal(SignCommand()).text, "signed 2 files, 12 bytes\r\n");
}

TEST_F(TerminalTest, NobodyIsAskedForAPassword) {
    MakeKeys();
    Output(SignCommand());
    const std::string pem = ReadFile(Path("app/sdk.crt"));
    const std::size_t line = pem.find('\n') + 1;
    WriteFile(Path("app/sdk.crt"), pem.substr(0, line) + "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC," +
                                       std::string(32, 'A') + "\n\n" + pem.substr(line));
    const TerminalOutcome outcome = RunOnTerminal(VerifyCommand());
    EXPECT_EQ(WEXITSTATUS(outcome.status), 3);
    EXPECT_EQ(outcome.text, "Could not parse the certificate file " + Path("app/sdk.crt") +
                                "\r\nThe application could not be verified due to an unexpected problem\r\n");
}

}  // namespace
