"""What the tests of scripts/ share: where the sources and the build are, running a script,
loading a script as a module to test its parts, and reading the markdown tables it prints."""
import importlib.util
import os
import subprocess
import sys

SOURCE_DIR = os.environ["QIRO_SOURCE_DIR"]
BUILD_DIR = os.environ["QIRO_BUILD_DIR"]


def script_path(name):
    return os.path.join(SOURCE_DIR, "scripts", name)


def run_script(name, *arguments, env=None):
    """The completed process of scripts/NAME run with ARGUMENTS, its output as text."""
    command = [sys.executable, script_path(name)] if name.endswith(".py") else [script_path(name)]
    return subprocess.run(command + list(arguments), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, env=env)


def load_script(name):
    """scripts/NAME as a module, its main not run."""
    spec = importlib.util.spec_from_file_location(name.replace("-", "_")[:-3], script_path(name))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def table_rows(output, heading):
    """The cells of each row of the markdown table that follows the line starting HEADING."""
    lines = output.split(heading, 1)[1].split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("|")) + 2
    rows = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip("|").split("|")])
    return rows
