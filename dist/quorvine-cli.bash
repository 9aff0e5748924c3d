# Bash completion of quorvine-cli: the subcommands, then each subcommand's options; file names
# elsewhere ("-" is standard input or output).

_quorvine_cli() {
  local cur prev words cword
  _init_completion || return

  local commands="calc answer kernel series competition import evaluate export"
  local sub=""
  local i
  for ((i = 1; i < cword; i++)); do
    if [[ " $commands " == *" ${words[i]} "* ]]; then
      sub=${words[i]}
      break
    fi
  done

  if [[ -z $sub ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  case $prev in
    --to)
      COMPREPLY=($(compgen -W "sql python c" -- "$cur"))
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "csv arff learning" -- "$cur"))
      return
      ;;
    --mode)
      COMPREPLY=($(compgen -W "exact robust" -- "$cur"))
      return
      ;;
    -q | --question | --mask | --delimiter | --class | --seed | --folds | --holdout | \
      --time-limit | --budget | --max-rules | --max-conditions | --threads | --probability | --min-cases | --table)
      return
      ;;
  esac

  local table="--format --header --no-header --class --delimiter"
  local learning="--mode --budget --max-rules --max-conditions --threads --time-limit --probability --min-cases --normalize --mask"
  local options
  case $sub in
    calc) options="-q --question --rules --json --explain --check-errors --save-model $table $learning" ;;
    answer) options="--model -q --question --rules --json --explain --check-errors -o --output" ;;
    kernel) options="-q --question --json --probability --time-limit --budget --quiet" ;;
    series) options="--rules --json" ;;
    competition) options="--seed --output --json --quiet --time-limit --mode --budget --max-rules --max-conditions --threads $table" ;;
    import) options="-o --output $table" ;;
    evaluate) options="--test --folds --holdout --seed --json --quiet --predictions $table $learning" ;;
    export) options="--model --to -o --output --table" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--help $options" -- "$cur"))
    return
  fi
  _filedir
}

complete -F _quorvine_cli quorvine-cli
