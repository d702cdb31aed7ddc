use std::env;
use std::fs;
use std::process::ExitCode;

/// Counts the lines, words and characters of the files named on the command line.
fn main() -> ExitCode {
    let mut status = ExitCode::SUCCESS;
    for name in env::args().skip(1) {
        match fs::read_to_string(&name) {
            Ok(text) => {
                let lines = text.lines().count();
                let words = text.split_whitespace().count();
                let chars = text.chars().count();
                println!("{lines:8} {words:8} {chars:8} {name}");
            }
            Err(error) => {
                eprintln!("{name}: {error}");
                status = ExitCode::FAILURE;
            }
        }
    }
    status
}
