! A Fortran host on a parameter set read from a file: the built-in set's file
! gives the built-in controller's commands bit for bit, through ostrel_run
! over arrays; a file the reader refuses comes back as its message.
!   parameters_host SET_FILE
program parameters_host
  use, intrinsic :: iso_c_binding, only: c_associated, c_char, c_double, c_int64_t, c_null_ptr, c_ptr, c_size_t
  use ostrel_instance
  implicit none

  integer, parameter :: steps = 1000
  character(len=4096) :: path
  character(kind=c_char) :: error(512)
  type(c_ptr) :: set, on_file, built_in
  real(c_double) :: rotor(steps), wind(steps), pitch_file(steps), torque_file(steps), pitch(steps), torque(steps)
  integer(c_int64_t) :: fingerprint
  integer :: k

  call get_command_argument(1, path)
  set = ostrel_parameters_read(c_string(path), error, int(size(error), c_size_t))
  if (.not. c_associated(set)) then
    print '(2a)', 'refused: ', message(error)
    error stop 1
  end if
  on_file = ostrel_create_on(set)
  call ostrel_parameters_free(set)  ! the instance holds its own copy
  built_in = ostrel_create()
  call check(ostrel_initialize(on_file), 'initialize')
  call check(ostrel_initialize(built_in), 'initialize')
  do k = 1, steps
    rotor(k) = 4.0_c_double + 2.0_c_double * sin(0.01_c_double * k)
    wind(k) = 12.0_c_double + 6.0_c_double * sin(0.003_c_double * k)
  end do
  call check(ostrel_run(on_file, int(steps, c_size_t), rotor, wind, pitch_file, torque_file, c_null_ptr), 'run')
  call check(ostrel_run(built_in, int(steps, c_size_t), rotor, wind, pitch, torque, c_null_ptr), 'run')
  call check(ostrel_fingerprint(on_file, fingerprint), 'fingerprint')
  print '(a, z16.16)', 'set fingerprint ', fingerprint
  if (all(transfer(pitch_file, 0_c_int64_t, steps) == transfer(pitch, 0_c_int64_t, steps)) .and. &
      all(transfer(torque_file, 0_c_int64_t, steps) == transfer(torque, 0_c_int64_t, steps))) then
    print '(a)', 'same commands as the built-in set'
  else
    print '(a)', 'other commands than the built-in set'
  end if
  call ostrel_destroy(on_file)
  call ostrel_destroy(built_in)

contains

  subroutine check(status, what)
    integer, intent(in) :: status
    character(len=*), intent(in) :: what
    if (status /= ostrel_ok) then
      print '(3a)', what, ': ', text_of(ostrel_status_text(status))
      error stop 1
    end if
  end subroutine

  function message(chars) result(words)
    character(kind=c_char), intent(in) :: chars(:)
    character(len=:), allocatable :: words
    integer :: n
    n = 0
    do while (n < size(chars))
      if (chars(n + 1) == char(0)) exit
      n = n + 1
    end do
    allocate(character(len=n) :: words)
    words = transfer(chars(1:n), words)
  end function
end program
