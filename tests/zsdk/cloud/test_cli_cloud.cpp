/*
 * Runs the command-line tool as a separate process and checks what its user would see, the exit
 * status and the printed lines. The fixture passes the addresses of the simulated services and the
 * cloud settings in environment variables, which the child process inherits, so they have to be
 * set before runCli starts it.
 */
#include "../../sim/services/ServicesFixture.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

struct CliRun
{
    // Stays -1 when the pipe cannot be opened, and is -1 again when the command did not exit
    // normally, a value that no normal exit gives.
    int status = -1;
    std::string output;
};

CliRun runCli(const std::string& arguments)
{
    CliRun run;
    // The shell splits the arguments, so a value with spaces needs its own quotes. Error messages
    // are merged into the same text as normal output.
    const std::string command = std::string(ZSDK_CLI) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), got);
    // Waits for the child, so it comes after the pipe has been read to its end; closing earlier
    // could cut off a child that is still writing.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CliCloudTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        // Must come first, because the addresses are read from services.
        ServicesTest::SetUp();
        ::setenv("ZSDK_CLOUD_LOGIN_URL", services->accountBaseUrl().c_str(), 1);
        ::setenv("ZSDK_DEVICE_MANAGEMENT_URL", services->managementBaseUrl().c_str(), 1);
        ::setenv("ZSDK_FIRMWARE_INFO_URL", services->firmwareInfoUrl().c_str(), 1);
        ::setenv("ZSDK_CLOUD_CLIENT_KEY", "0123456789abcdef0123456789abcdef", 1);
        ::setenv("ZSDK_CLOUD_ACCESS_TEXT", "zentravo-cloud-local", 1);
    }
};

TEST_F(CliCloudTest, CloudLoginPrintsTheRootFolder)
{
    const CliRun run = runCli("cloud-login user@example.test s3cret");
    EXPECT_EQ(run.status, 0) << run.output;
    // The leading newline ties the match to the start of a line.
    EXPECT_NE(run.output.find("\nfolder id=17 name=Root"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nfolder id=18 name=Shop\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\ndevice name=NVR protocol=1 hwid=112394521950"), std::string::npos)
        << run.output;
    // Neither the account password from the command line nor the device password from the
    // service's reply may be printed.
    EXPECT_EQ(run.output.find("s3cret"), std::string::npos);
    EXPECT_EQ(run.output.find("devpw"), std::string::npos);
}

TEST_F(CliCloudTest, CloudFolderPrintsItsDevices)
{
    const CliRun run = runCli("cloud-folder 18 --login user@example.test --password s3cret");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nfolder id=18 name=Shop path=/Root/Shop"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\ndevice name=Door cam protocol=9 hwid=112394521951"), std::string::npos)
        << run.output;
}

TEST_F(CliCloudTest, FailuresExitNonZeroWithTheirCode)
{
    const CliRun wrong = runCli("cloud-login user@example.test nope");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.output.find("code=63 "), std::string::npos) << wrong.output;
    // A missing option, here the password, exits with 2, while a refused login exits with 1.
    EXPECT_EQ(runCli("cloud-folder 18 --login user@example.test").status, 2);
}

TEST_F(CliCloudTest, DeviceInfoAndLatestFirmware)
{
    const CliRun info = runCli("device-info 00:1A:2B:3C:4D:5E");
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("device protocol=1 type=1 model=NVR-8 board=B1"), std::string::npos)
        << info.output;
    const CliRun firmware = runCli("fw-latest --udid 1 --board B1 --module M --stamp S7");
    EXPECT_EQ(firmware.status, 0) << firmware.output;
    EXPECT_NE(firmware.output.find("firmware status=8 id=7 date=2021-04-01 version=1.2.3"), std::string::npos)
        << firmware.output;
    const CliRun unknown = runCli("fw-latest --udid 1 --board B9");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find("firmware status=2 "), std::string::npos) << unknown.output;
}

TEST_F(CliCloudTest, UnpackAPackageBuiltByTheTool)
{
    // The process id keeps runs that go on side by side apart. The package lies beside the folder,
    // not in it, so the removal names both.
    const std::string folder = ::testing::TempDir() + "cli-unpack-" + std::to_string(::getpid());
    const std::string package = folder + ".bin";
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    const std::string build = std::string(FWPKG_BUILDER) + " --out " + package +
                              " --image fw1.bin:1 --image fw2.bin:2:100 --udid 1 > /dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);
    const CliRun run = runCli("unpack " + package + " " + folder);
    // EXPECT lets the test go on after a mismatch, so the removal at the end is still reached.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("file=" + folder + "/fw1.bin\nfile=" + folder + "/fw2.bin\n"),
              std::string::npos)
        << run.output;
    // An unpacked image exists as a file but is no package, which must give code 51.
    const CliRun broken = runCli("unpack " + folder + "/fw1.bin " + folder);
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.output.find("code=51 "), std::string::npos) << broken.output;
    std::system(("rm -rf " + folder + " " + package).c_str());
}

} // namespace
