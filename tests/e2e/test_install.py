"""`cmake --install` into a temporary prefix: a stripped program whose debug
information a debugger still finds, completions that work from the installed
program, and the command reference."""

import os
import shutil
import subprocess

import pytest

from conftest import build_dir, jovix_binary


def _sections(path):
    out = subprocess.run(["readelf", "-S", "-W", path], check=True, capture_output=True, text=True).stdout
    return {line.split("]", 1)[1].split()[0] for line in out.splitlines() if line.strip().startswith("[") and "]" in line
            and line.split("]", 1)[1].split()}


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    root = tmp_path_factory.mktemp("prefix")
    r = subprocess.run(["cmake", "--install", build_dir(), "--prefix", str(root)],
                       capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stdout + r.stderr
    return root


def test_program_is_stripped_and_runs(prefix):
    program = prefix / "bin" / "jovix"
    assert os.access(program, os.X_OK)
    sections = _sections(str(program))
    assert ".debug_info" not in sections
    assert ".gnu_debuglink" in sections
    assert program.stat().st_size < os.stat(jovix_binary()).st_size / 4
    r = subprocess.run([str(program), "--version"], capture_output=True, text=True, timeout=30)
    assert r.returncode == 0 and r.stdout.startswith("jovix version "), r


@pytest.mark.skipif(shutil.which("gdb") is None, reason="needs gdb")
def test_debugger_finds_the_separate_debug_information(prefix):
    debug_files = list((prefix / "lib" / "debug" / ".build-id").glob("*/*.debug"))
    assert len(debug_files) == 1
    assert ".debug_info" in _sections(str(debug_files[0]))
    r = subprocess.run(["gdb", "-nx", "-batch", "-iex", f"set debug-file-directory {prefix}/lib/debug",
                        "-ex", "info line main", str(prefix / "bin" / "jovix")],
                       capture_output=True, text=True, timeout=120)
    # without the debug file gdb has no line table: "No line number information"
    assert r.stdout.startswith("Line "), r.stdout + r.stderr


def test_bash_completion_runs_the_installed_program(prefix):
    script = prefix / "share" / "bash-completion" / "completions" / "jovix"
    r = subprocess.run(
        ["bash", "--norc", "--noprofile", "-c",
         f'source "{script}"; COMP_WORDS=(jovix works); COMP_CWORD=1; __jovix_complete; '
         'printf "%s\\n" "${COMPREPLY[@]}"'],
        capture_output=True, text=True, timeout=30,
        env={**os.environ, "PATH": f"{prefix}/bin:/usr/bin:/bin", "HOME": str(prefix)})
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["workspaces"], r.stdout


@pytest.mark.parametrize("shell, rel", [
    ("zsh", "share/zsh/site-functions/_jovix"),
    ("fish", "share/fish/vendor_completions.d/jovix.fish"),
])
def test_other_completions_are_installed_and_parse(prefix, shell, rel):
    path = prefix / rel
    assert "jovix" in path.read_text()
    if shutil.which(shell):
        r = subprocess.run([shell, "-n", str(path)], capture_output=True, text=True, timeout=30)
        assert r.returncode == 0, r.stderr


def test_command_reference_is_installed(prefix):
    docs = prefix / "share" / "doc" / "jovix"
    assert (docs / "jovix.md").is_file()
    assert "workspaces" in (docs / "jovix_workspaces_ls.md").read_text()


def test_install_manifest_lists_every_installed_file(prefix):
    with open(os.path.join(build_dir(), "install_manifest.txt")) as f:
        listed = set(f.read().split("\n"))
    installed = {str(p) for p in prefix.rglob("*") if p.is_file()}
    assert installed <= listed
