"""scripts/install-dependencies.sh against stand-ins for dpkg-query, apt-get and sudo: it
installs exactly the missing packages, non-interactively and after an update, through sudo when
not root; does nothing when nothing is missing; and --print lists the missing ones alone."""
import os
import stat
import tempfile
import unittest

from script_test_support import run_script

INSTALL = "install-dependencies.sh"

# dpkg-query -W -f='${Status}' PACKAGE: installed unless PACKAGE is in $QIRO_TEST_MISSING.
DPKG_QUERY = """#!/bin/sh
for package; do :; done
case " $QIRO_TEST_MISSING " in
  *" $package "*) echo "dpkg-query: no packages found matching $package" >&2; exit 1 ;;
esac
printf 'install ok installed'
"""
# apt-get and sudo write what they were asked to the log; sudo then runs the command.
APT_GET = """#!/bin/sh
echo "$DEBIAN_FRONTEND apt-get $*" >>"$QIRO_TEST_LOG"
"""
SUDO = """#!/bin/sh
echo "sudo" >>"$QIRO_TEST_LOG"
exec "$@"
"""


class InstallDependencies(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.directory.name, "log")
        for name, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET), ("sudo", SUDO)):
            path = os.path.join(self.directory.name, name)
            with open(path, "w") as stand_in:
                stand_in.write(text)
            os.chmod(path, stat.S_IRWXU)

    def tearDown(self):
        self.directory.cleanup()

    def run_with_missing(self, missing, *arguments):
        env = dict(os.environ, QIRO_TEST_MISSING=" ".join(missing), QIRO_TEST_LOG=self.log,
                   PATH=self.directory.name + os.pathsep + os.environ["PATH"])
        env.pop("DEBIAN_FRONTEND", None)
        return run_script(INSTALL, *arguments, env=env)

    def logged(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as log:
            return log.read().splitlines()

    def test_nothing_missing_installs_nothing_and_says_so(self):
        process = self.run_with_missing([])
        self.assertEqual(process.returncode, 0, process.stderr)
        self.assertIn("nothing to do", process.stdout)
        self.assertEqual(self.logged(), [])

    def test_the_missing_packages_are_installed_after_an_update(self):
        process = self.run_with_missing(["libgtest-dev", "shellcheck"])
        self.assertEqual(process.returncode, 0, process.stderr)
        self.assertIn("Installing 2 missing packages: libgtest-dev shellcheck", process.stdout)
        update = ["noninteractive apt-get update"]
        install = ["noninteractive apt-get install -y --no-install-recommends libgtest-dev "
                   "shellcheck"]
        through = ["sudo"] if os.geteuid() != 0 else []
        self.assertEqual(self.logged(), through + update + through + install)

    def test_print_lists_the_missing_packages_and_installs_nothing(self):
        cases = [  # (missing, arguments, printed)
            (["libgtest-dev", "shellcheck"], ["--print"], "libgtest-dev\nshellcheck\n"),
            ([], ["--print"], ""),
            (["libbenchmark-dev"], ["--print"], ""),
            (["libbenchmark-dev", "clang"], ["--bench", "--print"], "libbenchmark-dev\n"),
            (["libbenchmark-dev", "clang"], ["--print", "--fuzz"], "clang\n"),
        ]
        for missing, arguments, printed in cases:
            process = self.run_with_missing(missing, *arguments)
            self.assertEqual((process.returncode, process.stdout), (0, printed),
                             (missing, arguments))
        self.assertEqual(self.logged(), [])

    def test_the_list_holds_every_package_that_a_configure_message_names(self):
        build = self.run_with_missing([], "--list").stdout.split()
        every = self.run_with_missing([], "--list", "--bench", "--fuzz").stdout.split()
        for package in ("cmake", "g++", "libgtest-dev", "libsuitesparse-dev", "libmetis-dev",
                        "libopenblas-serial-dev", "libginac-dev", "libmuparser-dev"):
            self.assertIn(package, build)
        for package in ("libbenchmark-dev", "libopenblas-pthread-dev", "libmumps-seq-dev",
                        "clang"):
            self.assertNotIn(package, build)
            self.assertIn(package, every)

    def test_an_unknown_option_shows_the_usage(self):
        process = self.run_with_missing([], "--yes")
        self.assertEqual(process.returncode, 2)
        self.assertIn("Usage: scripts/install-dependencies.sh", process.stderr)
        self.assertEqual(self.logged(), [])


if __name__ == "__main__":
    unittest.main()
